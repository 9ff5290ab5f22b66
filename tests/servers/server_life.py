"""How a test server script lives: it names its port and says READY once it listens, and it
ends when the test closes its input."""
import sys
import threading


def wait_for_stdin_close(on_close):
    def run():
        try:
            while sys.stdin.read(1):
                pass
        finally:
            on_close()
    threading.Thread(target=run, daemon=True).start()


def announce(port):
    sys.stdout.write("PORT %d\nREADY\n" % port)
    sys.stdout.flush()
