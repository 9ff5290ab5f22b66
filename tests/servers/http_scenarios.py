#!/usr/bin/env python3
"""Loopback HTTP(S) server with scripted answers for the network tests and the link check bench.

Listens on 127.0.0.1 on free ports and prints "PORT n" (and "TLSPORT n" with --tls-dir, and
"PORT6 n" for a listener on ::1 when the machine has IPv6 loopback), then "READY". It ends when its standard input closes, or after --max-seconds.

With --hosts N it also listens on N more ports, each standing for a host of its own, and prints
"HOSTS p1 ... pN" (and "TLSHOSTS ..." with --tls-dir). --slow-host-ms gives the first of them a
latency of its own; --connect-ms makes every new connection cost that long before its first
byte (the price of a handshake). --conn-log writes "<seconds> <event> <port>" lines: open and
close of each connection, begin and end of each request, tls-new / tls-resumed per handshake.

Answers keep the connection open for the next request (HTTP/1.1 keep-alive) unless the client
asks for "Connection: close" or the path below says that it closes.

Paths (a leading "/b/<anything>" is ignored, so that many distinct addresses share one answer):
  /ok                     200 with a short body
  /status/<code>          that status
  /head405, /head501      HEAD gets 405 / 501, GET gets 200
  /redirect/<n>           302 to /redirect/<n-1> ... /redirect/0 answers 200 (?code=301 for 301
                          on every hop)
  /loop/a, /loop/b        302 to each other
  /to?u=<address>         302 to the given absolute address (&code=301 and the like for others)
  /rel?u=<target>         302 to the given target as it is ("../x", "x", "//host/x"; &code= as
                          for /to); without u it answers 200 (so "?q" targets land somewhere);
                          any path ending in /rel works, so relative targets have folders
  /needhost               200 when the Host line names this server as a client must (with
                          its port), 400 otherwise
  /statsplit              the status line in two packets ("HTTP/1.1 4" and "04 Not Found ...")
  /bighead?d=<date>       200 with 3000 bytes of header lines, then "Last-Modified: <date>"
  /chunked                200 with a chunked body "hello, chunked world"
  /keepalive              200 with a Content-Length body; the connection stays open for 60 s
  /nolocation             302 without a Location line
  /lastmod?d=<date>       200 with "Last-Modified: <date>"
  /silent                 reads the request and never answers
  /slow?n=<k>&delay=<s>   200, then k body bytes, one per delay
  /hdrsplit?delay=<s>     the header block in two pieces
  /early-close            half a header, then the connection closes
  /close-empty            closes without a byte
  /malformed              "HTTP/1.1 abc OK"
  /garbage                a first line without a status
  /big?mb=<n>             200 with an n MB body (default 50)
  /update.txt?...         (any path under /update/) answers the body given by --update-file
  /favicon.ico            the site icon of the listener: 404, unless --favicons gives the
                          listeners of --hosts a kind each (in their order), one of
                          png16 / png24 / big (16x16 red, 24x24 green, 200x100 blue PNG),
                          garbage (200, not an image), huge (300 KB), same (302 to
                          /icons/png16?from=same), other (302 to the main listener's
                          /icons/png16?from=other), file (302 to file:), data (302 to data:), 404
  /icons/<kind>           that kind of icon answer
  /pagehtml               HEAD 405; GET a text/html page whose <link rel="icon"> names
                          /icons/png24?from=page
  /page?t=<title>         200 with an HTML page titled <title> (UTF-8; &cs=latin1 sends it in
                          ISO-8859-1 and says so only in a meta element)
"""

import argparse
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
import base64
import struct
import zlib

LOG_LOCK = threading.Lock()
CONN_LOCK = threading.Lock()
ARGS = None
SSL_CONTEXT = None
START = time.monotonic()


def make_certificates(folder):
    """A test authority and a server certificate for 127.0.0.1 and localhost, made once."""
    os.makedirs(folder, exist_ok=True)
    server_pem = os.path.join(folder, "server.pem")
    if os.path.exists(server_pem):
        return
    ca_key = os.path.join(folder, "ca.key")
    ca_pem = os.path.join(folder, "ca.pem")
    server_key = os.path.join(folder, "server.key")
    csr = os.path.join(folder, "server.csr")
    ext = os.path.join(folder, "server.ext")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run = lambda args: subprocess.run(["openssl"] + args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    run(["req", "-x509"] + ec + ["-keyout", ca_key, "-out", ca_pem, "-days", "3", "-subj", "/CN=Linkhort Test CA",
         "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
    run(["req"] + ec + ["-keyout", server_key, "-out", csr, "-subj", "/CN=127.0.0.1"])
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
    tmp = server_pem + ".tmp"
    run(["x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial", "-out", tmp, "-days", "3",
         "-extfile", ext])
    os.replace(tmp, server_pem)


def png(width, height, rgb):
    """A PNG of one colour, made without any imaging library."""
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


ICONS = {
    "png16": png(16, 16, (255, 0, 0)),
    "png24": png(24, 24, (0, 255, 0)),
    "big": png(200, 100, (0, 0, 255)),
}
MAIN_PORT = [0]


def icon_answer(kind, is_head):
    """The answer of a site icon of the given kind, as (bytes, keep-alive allowed)."""
    if kind in ICONS:
        return answer(200, "OK", ["Content-Type: image/png"], ICONS[kind], is_head, True), True
    if kind == "garbage":
        return answer(200, "OK", ["Content-Type: image/x-icon"], b"this is not an image\n", is_head, True), True
    if kind == "huge":
        body = ICONS["png16"][:16] + b"\x00" * (300 * 1024)
        return answer(200, "OK", ["Content-Type: image/png"], body, is_head, True), True
    targets = {
        "same": "/icons/png16?from=same",
        "other": "http://127.0.0.1:%d/icons/png16?from=other" % MAIN_PORT[0],
        "file": "file:///etc/hostname",
        "data": "data:image/png;base64," + base64.b64encode(ICONS["png16"]).decode(),
    }
    if kind in targets:
        return answer(302, "Found", ["Location: " + targets[kind]], b"", is_head, True), True
    return answer(404, "Not Found", [], b"no icon\n", is_head, True), True


def log(line):
    if not ARGS.log:
        return
    with LOG_LOCK:
        with open(ARGS.log, "a", encoding="utf-8") as f:
            f.write(line + "\n")


def conn_log(event, port):
    if not ARGS.conn_log:
        return
    with CONN_LOCK:
        with open(ARGS.conn_log, "a", encoding="utf-8") as f:
            f.write("%.4f %s %d\n" % (time.monotonic() - START, event, port))


def read_head(conn, idle=30):
    data = b""
    conn.settimeout(idle)
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
        if len(data) > 65536:
            return None
    return data.split(b"\r\n\r\n", 1)[0].decode("latin-1")


def answer(status, reason, headers=(), body=b"", head=False, keep=False):
    lines = ["HTTP/1.1 %d %s" % (status, reason)]
    lines += list(headers)
    lines.append("Content-Length: %d" % len(body))
    if not keep:
        lines.append("Connection: close")
    out = ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")
    return out if head else out + body


def wait_for_close(conn, seconds):
    """Holds a connection open without answering until the client goes or the time is up."""
    conn.settimeout(0.2)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            if conn.recv(4096) == b"":
                return
        except socket.timeout:
            continue
        except OSError:
            return


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        port = self.server.server_address[1]
        conn_log("open", port)
        try:
            if ARGS.connect_ms:
                time.sleep(ARGS.connect_ms / 1000.0)
            if self.server.tls:
                conn.settimeout(10)
                conn = SSL_CONTEXT.wrap_socket(conn, server_side=True)
                conn_log("tls-resumed" if conn.session_reused else "tls-new", port)
            first = True
            while self.serve(conn, 30 if first else 15):
                first = False
        except (OSError, ssl.SSLError, ValueError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass
            conn_log("close", port)

    def serve(self, conn, idle):
        """Answers one request; True when the connection stays open for the next one."""
        head = read_head(conn, idle)
        if head is None:
            return False
        port = self.server.server_address[1]
        conn_log("begin", port)
        try:
            return self.serve_one(conn, head)
        finally:
            conn_log("end", port)

    def serve_one(self, conn, head):
        lines = head.split("\r\n")
        first = lines[0]
        parts = first.split(" ")
        if len(parts) < 2:
            return False
        method, target = parts[0], parts[1]
        log("%s %s%s" % (method, "tls " if self.server.tls else "", target))
        client_close = any(l.lower().startswith("connection:") and "close" in l.lower() for l in lines[1:])
        keep_alive = first.endswith("HTTP/1.1") and not client_close
        latency = ARGS.latency_ms
        if self.server.slow:
            latency = ARGS.slow_host_ms
        if latency:
            time.sleep(latency / 1000.0)
        url = urllib.parse.urlsplit(target)
        path = url.path
        prefix = ""
        if path.startswith("/b/"):
            rest = path[3:]
            prefix = "/b/" + rest.split("/", 1)[0]
            path = "/" + (rest.split("/", 1)[1] if "/" in rest else "")
        query = urllib.parse.parse_qs(url.query)
        q = lambda name, default="": query.get(name, [default])[0]
        is_head = method == "HEAD"
        send = conn.sendall
        kept = [False]

        def answer(status, reason, headers=(), body=b"", head=False):
            # Only the plain answers below come through here; they may leave the connection open.
            kept[0] = keep_alive
            return globals()["answer"](status, reason, headers, body, head, keep_alive)

        if path == "/ok" or path == "/":
            send(answer(200, "OK", ["Content-Type: text/plain"], b"ok\n", is_head))
        elif path.startswith("/status/"):
            code = int(path.split("/")[2])
            send(answer(code, "Scripted", [], b"status\n", is_head))
        elif path in ("/head405", "/head501"):
            if is_head:
                code = 405 if path == "/head405" else 501
                send(answer(code, "No HEAD here", [], b"", True))
            else:
                send(answer(200, "OK", [], b"got\n"))
        elif path.startswith("/redirect/"):
            n = int(path.split("/")[2])
            if n <= 0:
                send(answer(200, "OK", [], b"end\n", is_head))
            else:
                code = int(q("code", "302"))
                keep = "?code=%d" % code if "code" in query else ""
                send(answer(code, "Moved", ["Location: %s/redirect/%d%s" % (prefix, n - 1, keep)], b"", is_head))
        elif path == "/loop/a":
            send(answer(302, "Found", ["Location: %s/loop/b" % prefix], b"", is_head))
        elif path == "/loop/b":
            send(answer(302, "Found", ["Location: %s/loop/a" % prefix], b"", is_head))
        elif path == "/to" or path.endswith("/rel"):
            if path != "/to" and "u" not in query:
                send(answer(200, "OK", [], b"landed\n", is_head))
            else:
                send(answer(int(q("code", "302")), "Moved", ["Location: " + q("u")], b"", is_head))
        elif path == "/needhost":
            host = ""
            for line in head.split("\r\n")[1:]:
                if line.lower().startswith("host:"):
                    host = line[5:].strip()
            want = "127.0.0.1:%d" % self.server.server_address[1]
            if self.server.server_address[0] == "::1":
                want = "[::1]:%d" % self.server.server_address[1]
            code = 200 if host == want else 400
            send(answer(code, "Host " + host, [], b"host\n", is_head))
        elif path == "/statsplit":
            send(b"HTTP/1.1 4")
            time.sleep(0.3)
            send(b"04 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        elif path == "/bighead":
            filler = ["X-Filler-%02d: %s" % (i, "f" * 90) for i in range(30)]
            send(answer(200, "OK", filler + ["Last-Modified: " + q("d")], b"doc\n", is_head))
        elif path == "/chunked":
            out = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
            if not is_head:
                out += b"5\r\nhello\r\n"
                send(out)
                time.sleep(0.2)
                out = b"f;ext=1\r\n, chunked world\r\n0\r\nX-Trailer: t\r\n\r\n"
            send(out)
            wait_for_close(conn, 60)
        elif path == "/keepalive":
            body = b"kept open\n"
            send(("HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body)).encode() + (b"" if is_head else body))
            wait_for_close(conn, 60)
        elif path == "/nolocation":
            send(answer(302, "Found", [], b"", is_head))
        elif path == "/lastmod":
            send(answer(200, "OK", ["Last-Modified: " + q("d")], b"doc\n", is_head))
        elif path == "/silent":
            wait_for_close(conn, 120)
        elif path == "/slow":
            n, delay = int(q("n", "5")), float(q("delay", "0.3"))
            send(("HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % n).encode())
            for _ in range(n):
                time.sleep(delay)
                send(b"x")
        elif path == "/hdrsplit":
            send(b"HTTP/1.1 200 OK\r\nX-First: 1\r\n")
            time.sleep(float(q("delay", "0.3")))
            send(b"X-Second: 2\r\nContent-Length: 0\r\n\r\n")
        elif path == "/early-close":
            send(b"HTTP/1.1 200 OK\r\nContent-Ty")
        elif path == "/close-empty":
            pass
        elif path == "/malformed":
            send(b"HTTP/1.1 abc OK\r\nContent-Length: 0\r\n\r\n")
        elif path == "/garbage":
            send(b"garbage-without-a-status\r\n\r\n")
        elif path == "/big":
            size = int(float(q("mb", "50")) * 1024 * 1024)
            send(("HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % size).encode())
            if not is_head:
                block = b"x" * 65536
                sent = 0
                while sent < size:
                    piece = block[: min(len(block), size - sent)]
                    send(piece)
                    sent += len(piece)
        elif path == "/favicon.ico":
            out, kept[0] = icon_answer(self.server.favicon, is_head)
            kept[0] = kept[0] and keep_alive
            send(out if keep_alive else out.replace(b"\r\n\r\n", b"\r\nConnection: close\r\n\r\n", 1))
        elif path.startswith("/icons/"):
            out, _ = icon_answer(path[len("/icons/"):], is_head)
            send(out.replace(b"\r\n\r\n", b"\r\nConnection: close\r\n\r\n", 1))
        elif path == "/pagehtml":
            if is_head:
                send(answer(405, "No HEAD here", [], b"", True))
            else:
                page = (b"<!DOCTYPE html><html><head><title>Seite</title>"
                        b"<link rel=\"stylesheet\" href=\"/s.css\">"
                        b"<LINK REL='shortcut icon' HREF='/icons/png24?from=page'></head><body>"
                        + b"text " * 2000 + b"</body></html>")
                send(answer(200, "OK", ["Content-Type: text/html; charset=utf-8"], page))
        elif path.startswith("/update/"):
            body = b""
            if ARGS.update_file and os.path.exists(ARGS.update_file):
                with open(ARGS.update_file, "rb") as f:
                    body = f.read()
                send(answer(200, "OK", ["Content-Type: text/plain"], body, is_head))
            else:
                send(answer(404, "Not Found", [], b"no update file\n", is_head))
        elif path == "/page":
            charset = "iso-8859-1" if q("cs") == "latin1" else "utf-8"
            html = ('<!DOCTYPE html>\n<html><head><meta charset="%s">\n<TITLE lang="de">%s</TITLE></head>'
                    "<body><title>not this</title></body></html>\n" % (charset, q("t")))
            send(answer(200, "OK", ["Content-Type: text/html"], html.encode(charset), is_head))
        else:
            send(answer(404, "Not Found", [], b"not found\n", is_head))
        return kept[0]


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 256

    def __init__(self, tls, host="127.0.0.1", slow=False):
        self.tls = tls
        self.slow = slow
        self.favicon = "404"
        if ":" in host:
            self.address_family = socket.AF_INET6
        super().__init__((host, 0), Handler)


def main():
    global ARGS, SSL_CONTEXT
    parser = argparse.ArgumentParser()
    parser.add_argument("--latency-ms", type=int, default=0)
    parser.add_argument("--tls-dir", default="")
    parser.add_argument("--log", default="")
    parser.add_argument("--update-file", default="")
    parser.add_argument("--max-seconds", type=float, default=900)
    parser.add_argument("--hosts", type=int, default=0)
    parser.add_argument("--slow-host-ms", type=int, default=0)
    parser.add_argument("--connect-ms", type=int, default=0)
    parser.add_argument("--conn-log", default="")
    parser.add_argument("--favicons", default="", help="icon kinds of the --hosts listeners, comma-separated")
    ARGS = parser.parse_args()

    servers = [Server(False)]
    MAIN_PORT[0] = servers[0].server_address[1]
    print("PORT %d" % servers[0].server_address[1])
    if ARGS.tls_dir:
        make_certificates(ARGS.tls_dir)
        SSL_CONTEXT = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        SSL_CONTEXT.load_cert_chain(os.path.join(ARGS.tls_dir, "server.pem"), os.path.join(ARGS.tls_dir, "server.key"))
        servers.append(Server(True))
        print("TLSPORT %d" % servers[1].server_address[1])
    if ARGS.hosts:
        hosts = [Server(False, slow=(i == 0 and ARGS.slow_host_ms > 0)) for i in range(ARGS.hosts)]
        for h, kind in zip(hosts, [k for k in ARGS.favicons.split(",") if k]):
            h.favicon = kind
        print("HOSTS " + " ".join(str(h.server_address[1]) for h in hosts))
        servers += hosts
        if ARGS.tls_dir:
            tls_hosts = [Server(True, slow=(i == 0 and ARGS.slow_host_ms > 0)) for i in range(ARGS.hosts)]
            print("TLSHOSTS " + " ".join(str(h.server_address[1]) for h in tls_hosts))
            servers += tls_hosts
    try:
        v6 = Server(False, "::1")
        print("PORT6 %d" % v6.server_address[1])
        servers.append(v6)
    except OSError:
        pass
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print("READY", flush=True)

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except OSError:
            pass
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    time.sleep(ARGS.max_seconds)
    os._exit(0)


if __name__ == "__main__":
    main()
