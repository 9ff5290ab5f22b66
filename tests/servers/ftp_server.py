#!/usr/bin/env python3
"""FTP peer for the tests, on 127.0.0.1 and a free port.

Prints "PORT n" and "READY" on stdout once it listens, and runs until stdin closes.

Modes:
  (default)      pyftpdlib serving --root for the user "tester" (password --password), the
                 user "nopass" (logged in by USER alone) and "anonymous" (read only).
  --silent       accepts connections and never says a word.
  --stall-retr   a scripted server whose RETR sends a few bytes and then nothing more.
Options of the default mode:
  --no-passive       EPSV and PASV are refused (the client must use active mode).
  --garbage-pasv     EPSV is refused and PASV answers with garbage.
  --drop-stor-after N  the whole session is dropped once a STOR has received N bytes.
  --refuse-after-drop  with --drop-stor-after: the server takes no new connections after the drop.
  --abort-stor-after N the data connection of a STOR is closed once it has received N bytes and
                     the server answers "451" on the control connection, which stays.
  --disk-full        STOR is answered "552" after the data has arrived.
  --home SUB         users log in to the folder SUB below --root and may leave it upwards (PWD
                     names "/SUB"), as on servers that put each user in a home folder.
  --no-rename-over   RNTO onto an existing file is refused.
  --tls-dir DIR      AUTH TLS is offered, with a certificate for 127.0.0.1 signed by the test
                     authority DIR/ca.pem (made there when missing).
"""
import argparse
import os
import socket
import sys
import threading

from server_life import announce, wait_for_stdin_close

sys.path.insert(0, "/usr/lib/python3/dist-packages")


def run_silent():
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen(5)
    held = []
    announce(srv.getsockname()[1])
    wait_for_stdin_close(lambda: os._exit(0))
    while True:
        conn, _ = srv.accept()
        held.append(conn)


def run_stall_retr():
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen(5)
    announce(srv.getsockname()[1])
    wait_for_stdin_close(lambda: os._exit(0))
    held = []
    while True:
        conn, _ = srv.accept()
        held.append(conn)
        f = conn.makefile("rb")
        conn.sendall(b"220 stalling server\r\n")
        data_srv = None
        for raw in f:
            cmd = raw.decode().strip()
            verb = cmd.split(" ")[0].upper()
            if verb == "USER":
                conn.sendall(b"331 send password\r\n")
            elif verb == "PASS":
                conn.sendall(b"230 ok\r\n")
            elif verb == "TYPE":
                conn.sendall(b"200 ok\r\n")
            elif verb == "EPSV":
                data_srv = socket.socket()
                data_srv.bind(("127.0.0.1", 0))
                data_srv.listen(1)
                conn.sendall(b"229 Entering Extended Passive Mode (|||%d|)\r\n" % data_srv.getsockname()[1])
            elif verb in ("RETR", "STOR", "LIST"):
                d, _ = data_srv.accept()
                held.append(d)
                conn.sendall(b"150 here it comes\r\n")
                if verb != "STOR":
                    d.sendall(b"0123456789")
                # and then nothing, neither on the data nor on the control connection
            elif verb == "QUIT":
                conn.sendall(b"221 bye\r\n")
                break
            else:
                conn.sendall(b"502 not here\r\n")


def run_pyftpdlib(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import DTPHandler, FTPHandler
    base_handler, base_dtp = FTPHandler, DTPHandler
    if args.tls_dir:
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        from http_scenarios import make_certificates
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
        make_certificates(args.tls_dir)
        base_handler, base_dtp = TLS_FTPHandler, TLS_DTPHandler
    from pyftpdlib.servers import FTPServer
    import logging
    servers = []

    authorizer = DummyAuthorizer()
    authorizer.add_user("tester", args.password, args.root, perm="elradfmwMT")
    authorizer.add_user("nopass", "", args.root, perm="elradfmwMT")
    authorizer.add_anonymous(args.root)

    class Dtp(base_dtp):
        def close(self):
            if args.disk_full and self.receive and self._resp and self._resp[0].startswith("226"):
                self._resp = ("552 No space left on the device.", logging.debug)
            super().close()

        def handle_read(self):
            super().handle_read()
            if args.drop_stor_after and self.receive and self.tot_bytes_received >= args.drop_stor_after:
                # As if the server machine went away: both connections end at once.
                self.cmd_channel.close()
                if args.refuse_after_drop:
                    servers[0].close()
            elif args.abort_stor_after and self.receive and self.tot_bytes_received >= args.abort_stor_after \
                    and not self._closed:
                # The server gives up on the transfer but keeps the session.
                self._resp = ("451 Transfer aborted by the server.", logging.debug)
                self.close()

        # The plain base class binds the event to its own handle_read; the TLS one reads
        # through its handshake handling, which calls handle_read.
        if not args.tls_dir:
            handle_read_event = handle_read
        else:
            def readable(self):
                # A client may secure the data connection before it names the transfer; the
                # base class takes any early reading for a hang-up and closes.
                if not self.receive and not self._initialized:
                    return bool(self._ssl_accepting or self._ssl_want_read)
                return super().readable()

    class Handler(base_handler):
        dtp_handler = Dtp
        banner = "Willkommen"
        permit_foreign_addresses = False

        def handle(self):
            # A greeting spread over several lines.
            self.push("220-Linkhort test server\r\n220-second line\r\n")
            super().handle()

        def handle_auth_success(self, home, password, msg_login):
            super().handle_auth_success(home, password, msg_login)
            if args.home:
                self.fs.cwd = "/" + args.home.strip("/")

        def ftp_USER(self, line):
            if line == "nopass" and not self.authenticated:
                self.username = line
                self.handle_auth_success(args.root, "", "Logged in without password.")
                return
            super().ftp_USER(line)

        def ftp_EPSV(self, line):
            if args.no_passive or args.garbage_pasv:
                self.respond("502 EPSV not here.")
                return
            super().ftp_EPSV(line)

        def ftp_PASV(self, line):
            if args.no_passive:
                self.respond("502 PASV not here.")
                return
            if args.garbage_pasv:
                self.respond("227 Entering Passive Mode (garbage,here).")
                return
            super().ftp_PASV(line)

        def ftp_RNTO(self, path):
            if args.no_rename_over and os.path.exists(path):
                self.respond("553 Target exists.")
                return
            super().ftp_RNTO(path)

    handler = Handler
    handler.authorizer = authorizer
    if args.tls_dir:
        handler.certfile = os.path.join(args.tls_dir, "server.pem")
        handler.keyfile = os.path.join(args.tls_dir, "server.key")
    server = FTPServer(("127.0.0.1", 0), handler)
    servers.append(server)
    announce(server.socket.getsockname()[1])
    wait_for_stdin_close(lambda: os._exit(0))
    server.serve_forever(handle_exit=False)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", default=".")
    p.add_argument("--password", default="geheim")
    p.add_argument("--silent", action="store_true")
    p.add_argument("--stall-retr", action="store_true")
    p.add_argument("--no-passive", action="store_true")
    p.add_argument("--garbage-pasv", action="store_true")
    p.add_argument("--drop-stor-after", type=int, default=0)
    p.add_argument("--refuse-after-drop", action="store_true")
    p.add_argument("--abort-stor-after", type=int, default=0)
    p.add_argument("--home", default="")
    p.add_argument("--disk-full", action="store_true")
    p.add_argument("--no-rename-over", action="store_true")
    p.add_argument("--tls-dir", default="")
    args = p.parse_args()
    import logging
    logging.basicConfig(level=logging.DEBUG if os.environ.get("FTP_DEBUG") else logging.WARNING, stream=sys.stderr)
    if args.silent:
        run_silent()
    elif args.stall_retr:
        run_stall_retr()
    else:
        run_pyftpdlib(args)


if __name__ == "__main__":
    main()
