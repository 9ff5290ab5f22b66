#!/usr/bin/env python3
"""An FTP server that misbehaves in one chosen way, on 127.0.0.1 and a free port.

Prints "PORT n" and "READY" once it listens, and runs until stdin closes. Any user name and
password log in (except in login-530). Every command it receives goes to --log, one line each,
in arrival order ("PASS" with its argument replaced by "***"). Files sent with STOR are kept in
memory, so RETR, SIZE, DELE and RNFR/RNTO see them.

Scenarios (--scenario):
  normal         behaves; the file "file.lkh" holds 1000 bytes "0123456789..."
  endless-list   LIST/NLST/MLSD send lines of about 200 bytes without end
  many-entries   the same with short lines (a hundred thousand lines are about 3 MB)
  endless-retr   SIZE is not implemented (502) and RETR sends zeros without end, no size in the 150 reply
  oversize-retr  SIZE says 1000 and the 150 reply too, but RETR sends zeros without end
  trickle        file.lkh has 300 bytes, and RETR sends them as 100 bytes a second
  stall          RETR sends 100 bytes and then nothing, without closing anything
  huge-reply     the reply to PASS is a 530 line of 10 MB (followed by CR LF)
  tls-refused    FEAT lists AUTH TLS, but AUTH answers 500 (a server with TLS switched off)
  stor-451       STOR takes all the data and then answers 451 (the partial file stays); the next
                 command gets its own reply
  stor-drop      the session (control and data) is dropped after a STOR received 64 KiB
  login-530      PASS is refused with 530
  missing-550    CWD into any other folder and RETR/SIZE of any file are refused with 550
  disk-full-452  STOR is refused with 452

"Without end" is bounded by --endless-cap bytes (default 64 MiB), far beyond the limits the
tests set; after that the data connection stays open and silent, so a client without a limit
still never sees the end, but a broken client cannot fill the test machine.
"""
import argparse
import asyncio
import os
import sys

from server_life import announce, wait_for_stdin_close

HOME = "/home/tester"
FILE_DATA = bytes(b"0123456789"[i % 10] for i in range(1000))
ARGS = None
FILES = {}  # absolute path -> bytes, shared by all sessions


def log(line):
    if ARGS.log:
        with open(ARGS.log, "a", encoding="utf-8") as f:
            f.write(line + "\n")


def absolute(cwd, name):
    path = name if name.startswith("/") else cwd.rstrip("/") + "/" + name
    parts = []
    for p in path.split("/"):
        if p in ("", "."):
            continue
        if p == "..":
            if parts:
                parts.pop()
        else:
            parts.append(p)
    return "/" + "/".join(parts)


async def send_without_end(writer, chunk):
    """Sends chunk after chunk until the peer goes away or the cap is reached; then holds the
    connection open without a word."""
    sent = 0
    try:
        while sent < ARGS.endless_cap:
            writer.write(chunk)
            await writer.drain()
            sent += len(chunk)
        await asyncio.sleep(3600)
    except (ConnectionError, OSError):
        pass


class Session:
    def __init__(self, reader, writer):
        self.reader = reader
        self.writer = writer
        self.cwd = HOME
        self.data_server = None
        self.data_conn = None  # future of (reader, writer)
        self.rename_from = None
        self.tasks = []

    def reply(self, text):
        self.writer.write(text.encode("utf-8", "replace") + b"\r\n")

    async def open_passive(self):
        if self.data_server:
            self.data_server.close()
        loop = asyncio.get_running_loop()
        self.data_conn = loop.create_future()
        fut = self.data_conn

        def accepted(r, w):
            if not fut.done():
                fut.set_result((r, w))
            else:
                w.close()

        self.data_server = await asyncio.start_server(accepted, "127.0.0.1", 0)
        return self.data_server.sockets[0].getsockname()[1]

    async def data(self):
        """The data connection the client opened after EPSV/PASV; None when it did not come."""
        if not self.data_conn:
            return None
        try:
            r, w = await asyncio.wait_for(self.data_conn, 10)
        except asyncio.TimeoutError:
            return None
        finally:
            self.data_server.close()
            self.data_server = None
            self.data_conn = None
        return r, w

    async def close_data(self, w):
        try:
            w.close()
            await w.wait_closed()
        except (ConnectionError, OSError):
            pass

    def file_size(self, path):
        if path in FILES:
            return len(FILES[path])
        content = self.file_data(path)
        return None if content is None else len(content)

    def file_data(self, path):
        if path in FILES:
            return FILES[path]
        if path.endswith("/file.lkh"):
            return FILE_DATA[:300] if ARGS.scenario == "trickle" else FILE_DATA
        return None

    async def run(self):
        s = ARGS.scenario
        self.reply("220 hostile test server (%s)" % s)
        await self.writer.drain()
        while True:
            raw = await self.reader.readline()
            if not raw:
                break
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            verb, _, arg = line.partition(" ")
            verb = verb.upper()
            log("PASS ***" if verb == "PASS" else line)
            if not await self.command(s, verb, arg):
                break
            await self.writer.drain()
        self.writer.close()

    async def command(self, s, verb, arg):
        if verb == "USER":
            self.reply("331 Password please.")
        elif verb == "PASS":
            if s == "login-530":
                self.reply("530 Login incorrect.")
            elif s == "huge-reply":
                self.writer.write(b"530 " + b"x" * (10 * 1000 * 1000) + b"\r\n")
            else:
                self.reply("230 Logged in.")
        elif verb == "FEAT":
            self.reply("211-Features:")
            for f in (["AUTH TLS", "PBSZ", "PROT"] if s == "tls-refused" else []) + ["EPSV", "PASV", "SIZE", "UTF8"]:
                self.reply(" " + f)
            self.reply("211 End")
        elif verb == "AUTH":
            self.reply("500 This security scheme is not implemented.")
        elif verb in ("PBSZ", "PROT", "CCC"):
            self.reply("503 Not in a protected session.")
        elif verb == "SYST":
            self.reply("215 UNIX Type: L8")
        elif verb in ("TYPE", "MODE", "STRU", "OPTS", "NOOP"):
            self.reply("200 OK.")
        elif verb == "PWD":
            self.reply('257 "%s" is the current folder.' % self.cwd.replace('"', '""'))
        elif verb in ("CWD", "CDUP"):
            target = absolute(self.cwd, ".." if verb == "CDUP" else arg)
            if s == "missing-550" and target != HOME and target != "/":
                self.reply("550 %s: No such file or directory." % arg)
            else:
                self.cwd = target
                self.reply("250 OK.")
        elif verb == "EPSV":
            port = await self.open_passive()
            self.reply("229 Entering Extended Passive Mode (|||%d|)" % port)
        elif verb == "PASV":
            port = await self.open_passive()
            self.reply("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port >> 8, port & 255))
        elif verb == "SIZE":
            path = absolute(self.cwd, arg)
            size = self.file_size(path)
            if s == "endless-retr":
                self.reply("502 SIZE not implemented.")
            elif s == "missing-550":
                self.reply("550 %s: No such file or directory." % arg)
            elif s == "oversize-retr":
                self.reply("213 1000")
            elif size is None:
                self.reply("550 %s: No such file or directory." % arg)
            else:
                self.reply("213 %d" % size)
        elif verb == "MDTM":
            self.reply("213 20261201120000")
        elif verb == "REST":
            self.reply("350 Restarting at %s." % arg)
        elif verb in ("LIST", "NLST", "MLSD"):
            await self.listing(s, verb)
        elif verb == "RETR":
            await self.retr(s, arg)
        elif verb in ("STOR", "APPE"):
            return await self.stor(s, arg)
        elif verb == "DELE":
            path = absolute(self.cwd, arg)
            if FILES.pop(path, None) is None:
                self.reply("550 %s: No such file or directory." % arg)
            else:
                self.reply("250 Deleted.")
        elif verb == "RNFR":
            path = absolute(self.cwd, arg)
            if path in FILES:
                self.rename_from = path
                self.reply("350 Ready for RNTO.")
            else:
                self.reply("550 %s: No such file or directory." % arg)
        elif verb == "RNTO":
            if self.rename_from is None:
                self.reply("503 RNFR first.")
            else:
                FILES[absolute(self.cwd, arg)] = FILES.pop(self.rename_from)
                self.rename_from = None
                self.reply("250 Renamed.")
        elif verb in ("MKD", "RMD", "SITE"):
            self.reply("250 OK.")
        elif verb == "ABOR":
            self.reply("226 Nothing to abort.")
        elif verb == "QUIT":
            self.reply("221 Bye.")
            await self.writer.drain()
            return False
        else:
            self.reply("502 %s not implemented." % verb)
        return True

    async def listing(self, s, verb):
        conn = await self.data()
        if conn is None:
            self.reply("425 No data connection.")
            return
        r, w = conn
        self.reply("150 Here comes the listing.")
        await self.writer.drain()
        if s in ("endless-list", "many-entries"):
            if s == "endless-list":
                entry = b"-rw-r--r--    1 1000     1000         4096 Dec 01 12:00 " + b"n" * 140
            else:
                entry = b"-rw-r--r-- 1 u g 1 Dec 01 12:00 f"
            lines = b"".join(entry + b"%06d\r\n" % i for i in range(500))
            self.tasks.append(asyncio.ensure_future(send_without_end(w, lines)))
            return
        names = sorted(p.rsplit("/", 1)[1] for p in FILES if p.rsplit("/", 1)[0] == self.cwd.rstrip("/"))
        names = sorted(set(names + ["file.lkh"]))
        for n in names:
            size = self.file_size(absolute(self.cwd, n)) or 0
            w.write(("-rw-r--r--    1 1000     1000 %12d Dec 01 12:00 %s\r\n" % (size, n)).encode()
                    if verb == "LIST" else (n + "\r\n").encode())
        await self.close_data(w)
        self.reply("226 Listing sent.")

    async def retr(self, s, arg):
        path = absolute(self.cwd, arg)
        content = self.file_data(path)
        if s == "missing-550" or (content is None and s not in ("endless-retr", "oversize-retr")):
            # Refused before the data connection is used, as servers do.
            conn = await self.data()
            if conn:
                await self.close_data(conn[1])
            self.reply("550 %s: No such file or directory." % arg)
            return
        conn = await self.data()
        if conn is None:
            self.reply("425 No data connection.")
            return
        r, w = conn
        if s == "endless-retr":
            self.reply("150 Opening BINARY mode data connection for %s." % arg)
            self.tasks.append(asyncio.ensure_future(send_without_end(w, bytes(65536))))
            return
        if s == "oversize-retr":
            self.reply("150 Opening BINARY mode data connection for %s (1000 bytes)." % arg)
            self.tasks.append(asyncio.ensure_future(send_without_end(w, bytes(65536))))
            return
        self.reply("150 Opening BINARY mode data connection for %s (%d bytes)." % (arg, len(content)))
        await self.writer.drain()
        try:
            if s == "trickle":
                for i in range(0, len(content), 100):
                    w.write(content[i:i + 100])
                    await w.drain()
                    await asyncio.sleep(1)
            elif s == "stall":
                w.write(content[:100])
                await w.drain()
                self.tasks.append(asyncio.ensure_future(asyncio.sleep(3600)))
                self.held = w
                return
            else:
                w.write(content)
                await w.drain()
        except (ConnectionError, OSError):
            return
        await self.close_data(w)
        self.reply("226 Transfer complete.")

    async def stor(self, s, arg):
        path = absolute(self.cwd, arg)
        if s == "disk-full-452":
            conn = await self.data()
            if conn:
                await self.close_data(conn[1])
            self.reply("452 Insufficient storage space on the device.")
            return True
        conn = await self.data()
        if conn is None:
            self.reply("425 No data connection.")
            return True
        r, w = conn
        self.reply("150 Ok to send data.")
        await self.writer.drain()
        received = bytearray()
        # A file that breaks off stays behind on the server, as on a real one.
        FILES[path] = b""
        while True:
            try:
                chunk = await r.read(65536)
            except (ConnectionError, OSError):
                chunk = b""
            if not chunk:
                break
            received += chunk
            FILES[path] = bytes(received)
            if s == "stor-drop" and len(received) >= 65536:
                # As if the server machine went away: both connections end at once.
                w.transport.abort()
                self.writer.transport.abort()
                return False
        await self.close_data(w)
        if s == "stor-451":
            self.reply("451 Local error in processing; transfer aborted.")
        else:
            self.reply("226 Transfer complete.")
        return True


async def serve():
    async def handle(reader, writer):
        session = Session(reader, writer)
        try:
            await session.run()
        except (ConnectionError, OSError):
            pass
        finally:
            for t in session.tasks:
                t.cancel()

    server = await asyncio.start_server(handle, "127.0.0.1", 0, limit=1 << 20)
    announce(server.sockets[0].getsockname()[1])
    wait_for_stdin_close(lambda: os._exit(0))
    async with server:
        await server.serve_forever()


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--scenario", default="normal")
    p.add_argument("--log", default="")
    p.add_argument("--endless-cap", type=int, default=64 << 20)
    ARGS = p.parse_args()
    asyncio.run(serve())


if __name__ == "__main__":
    main()
