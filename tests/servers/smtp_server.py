#!/usr/bin/env python3
"""SMTP peer for the tests, on 127.0.0.1 and a free port.

Prints "PORT n" and "READY" on stdout once it listens, and runs until stdin closes.

Modes:
  (default)        aiosmtpd. Every accepted message is parsed with the email package in its
                   strict policy and written as --out/msgN.json (envelope, headers, body, raw
                   lines); a message the parser refuses is written with its "error".
  --silent         accepts connections and never says a word.
  --mute-after-greeting  greets and then answers nothing.
  --hangup-in-data       a scripted server that closes the connection after "354".
  --long-reply           a scripted server whose EHLO reply is one line of 1 MB.
  --odd-code             a scripted server that answers MAIL FROM with an unknown code.
  --ehlo-421             a scripted server that answers EHLO with 421 and closes the connection.
  --ehlo-421-linger      as --ehlo-421, but the connection stays open and nothing more is said.
  --endless-reply        a scripted server whose EHLO reply never ends ("250-" lines without end).
Options of the default mode:
  --auth             AUTH LOGIN for the user "tester" with --password (allowed without TLS,
                     the tests run on the loopback address).
  --auth-mechanisms M  with --auth or --auth-required: the mechanisms offered, comma separated,
                     from LOGIN, PLAIN, CRAM-MD5 (default LOGIN).
  --no-8bitmime      8BITMIME is not offered.
  --auth-required    a message is only accepted after AUTH.
  --tls-dir DIR      STARTTLS is offered, with a certificate for 127.0.0.1 signed by the test
                     authority DIR/ca.pem (made there when missing).
  --implicit-tls     with --tls-dir: TLS from the first byte (as on port 465).
  --reject ADDR      RCPT TO of that address is answered with 550.
  --host ADDR        listen on ADDR instead of 127.0.0.1 (to be reached on a non-loopback address).
  --stall-first-data S  the first message's end of DATA is answered only after S seconds (and
                     not kept); later messages go through as usual.
Every accepted message's record also holds the EHLO name ("ehlo") and the DATA as it came
over the wire, dot-stuffing and all ("wire", Latin-1 decoded, so that every byte shows).
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import socket
import sys
import threading
import time

from server_life import announce, wait_for_stdin_close

sys.path.insert(0, "/usr/lib/python3/dist-packages")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def scripted(args):
    """One connection at a time, driven by a few lines of script per mode."""
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen(5)
    announce(srv.getsockname()[1])
    wait_for_stdin_close(lambda: os._exit(0))
    held = []
    while True:
        conn, _ = srv.accept()
        if args.silent:
            held.append(conn)
            continue
        conn.sendall(b"220 scripted ESMTP\r\n")
        if args.ehlo_421_linger:
            held.append(conn)
        if args.mute_after_greeting:
            held.append(conn)
            continue
        threading.Thread(target=serve_scripted, args=(conn, args), daemon=True).start()


def serve_scripted(conn, args):
    f = conn.makefile("rb")
    try:
        for raw in f:
            cmd = raw.strip().upper()
            if cmd.startswith(b"EHLO") or cmd.startswith(b"HELO"):
                if args.ehlo_421 or args.ehlo_421_linger:
                    conn.sendall(b"421 4.3.2 Dienst nicht verfuegbar, Verbindung wird geschlossen\r\n")
                    if args.ehlo_421_linger:
                        # Said goodbye and stays: nothing more comes from this side.
                        while f.readline():
                            pass
                        return
                    conn.shutdown(socket.SHUT_RDWR)
                    conn.close()
                    return
                if args.endless_reply:
                    conn.sendall(b"250-scripted Willkommen\r\n")
                    n = 0
                    while True:
                        n += 1
                        conn.sendall(b"".join(b"250-Zeile %d\r\n" % (n * 100 + i) for i in range(100)))
                        time.sleep(0.01)
                if args.long_reply:
                    conn.sendall(b"250 " + b"x" * (1024 * 1024) + b"\r\n")
                else:
                    conn.sendall(b"250-scripted\r\n250 8BITMIME\r\n")
            elif cmd.startswith(b"MAIL"):
                conn.sendall(b"199 Was soll das?\r\n" if args.odd_code else b"250 OK\r\n")
            elif cmd.startswith(b"RCPT"):
                conn.sendall(b"250 OK\r\n")
            elif cmd == b"DATA":
                conn.sendall(b"354 go ahead\r\n")
                if args.hangup_in_data:
                    f.readline()
                    conn.shutdown(socket.SHUT_RDWR)
                    conn.close()
                    return
            elif cmd == b"QUIT":
                conn.sendall(b"221 bye\r\n")
                conn.close()
                return
            else:
                conn.sendall(b"250 OK\r\n")
    except OSError:
        pass


class Handler:
    def __init__(self, args):
        self.args = args
        self.count = 0
        self.stalled = False

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.args.reject and address.lower() == self.args.reject.lower():
            return "550 5.1.1 Unbekannter Empfaenger"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.args.stall_first_data and not self.stalled:
            self.stalled = True
            await asyncio.sleep(self.args.stall_first_data)
            return "451 4.3.0 Zu spaet"
        raw = envelope.original_content or envelope.content
        record = {
            "mail_from": envelope.mail_from,
            "mail_options": envelope.mail_options,
            "rcpt_tos": envelope.rcpt_tos,
            "authenticated": bool(session.authenticated),
            "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None,
            "raw_lines": [line.decode("utf-8", "replace") for line in raw.split(b"\r\n")],
            "ehlo": session.host_name,
            "wire": server.wire_data.decode("latin-1"),
        }
        try:
            msg = email.message_from_bytes(raw, policy=email.policy.strict)
            record["headers"] = [[k, str(v)] for k, v in msg.items()]
            record["defects"] = [str(d) for d in msg.defects]
            # A plain text mail may come as it is or as the text part of a MIME multipart.
            text = msg.get_body(preferencelist=("plain",))
            record["body"] = text.get_content()
            record["charset"] = text.get_content_charset()
            record["part_headers"] = [[k, str(v)] for k, v in text.items()] if text is not msg else []
        except Exception as e:  # the test shows what the parser refused
            record["error"] = "%s: %s" % (type(e).__name__, e)
        path = os.path.join(self.args.out, "msg%d.json" % self.count)
        self.count += 1
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False, indent=1)
        os.replace(path + ".tmp", path)
        return "250 OK Nachricht angenommen"


def run_aiosmtpd(args):
    from aiosmtpd.smtp import SMTP, AuthResult, MISSING
    import hashlib
    import hmac
    import ssl

    context = None
    if args.tls_dir:
        from http_scenarios import make_certificates
        make_certificates(args.tls_dir)
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(os.path.join(args.tls_dir, "server.pem"), os.path.join(args.tls_dir, "server.key"))

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (mechanism in mechanisms and auth_data.login == b"tester"
              and auth_data.password == args.password.encode("utf-8"))
        return AuthResult(success=ok, handled=False)

    mechanisms = [m.strip().upper() for m in args.auth_mechanisms.split(",") if m.strip()]
    all_mechanisms = ["LOGIN", "PLAIN", "CRAM-MD5"]

    class Server(SMTP):
        """aiosmtpd with CRAM-MD5, without 8BITMIME on request, and the DATA kept as it came."""

        async def auth_CRAM__MD5(self, _, args_):
            challenge = ("<%d.%d@linkhort-test>" % (os.getpid(), int(time.time() * 1000))).encode()
            response = await self.challenge_auth(challenge)
            if response is MISSING:
                return AuthResult(success=False, handled=False)
            user, _, digest = response.rpartition(b" ")
            expected = hmac.new(args.password.encode("utf-8"), challenge, hashlib.md5).hexdigest().encode()
            ok = "CRAM-MD5" in mechanisms and user == b"tester" and hmac.compare_digest(digest, expected)
            return AuthResult(success=ok, handled=False, auth_data=user)

        async def smtp_EHLO(self, hostname):
            # The reply without the 8BITMIME line when asked, and without an "AUTH" line that
            # names no mechanism (aiosmtpd's way of offering none); the rest as aiosmtpd has it.
            real_push = self.push

            async def push(status):
                if args.no_8bitmime and "8BITMIME" in status:
                    return
                if status.strip() == "250-AUTH":
                    return
                await real_push(status)

            self.push = push
            try:
                return await super().smtp_EHLO(hostname)
            finally:
                self.push = real_push

        async def smtp_DATA(self, arg):
            real_readuntil = self._reader.readuntil
            self.wire_data = b""

            async def readuntil(separator=b"\n"):
                line = await real_readuntil(separator)
                self.wire_data += line
                return line

            self._reader.readuntil = readuntil
            try:
                return await super().smtp_DATA(arg)
            finally:
                self._reader.readuntil = real_readuntil

    handler = Handler(args)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory():
        kwargs = dict(hostname="linkhort-test", decode_data=False, auth_require_tls=False,
                      auth_required=args.auth_required, loop=loop)
        if args.auth or args.auth_required:
            kwargs["authenticator"] = authenticator
            kwargs["auth_exclude_mechanism"] = [m for m in all_mechanisms if m not in mechanisms]
        else:
            # Without AUTH the server offers none: aiosmtpd would offer it as soon as an
            # authenticator exists.
            kwargs["auth_exclude_mechanism"] = all_mechanisms
        if context and not args.implicit_tls:
            kwargs["tls_context"] = context
        return Server(handler, **kwargs)

    server = loop.run_until_complete(
        loop.create_server(factory, args.host, 0, ssl=context if args.implicit_tls else None))
    announce(server.sockets[0].getsockname()[1])
    wait_for_stdin_close(lambda: os._exit(0))
    loop.run_forever()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", default=".")
    p.add_argument("--password", default="geheim")
    p.add_argument("--auth", action="store_true")
    p.add_argument("--auth-required", action="store_true")
    p.add_argument("--tls-dir", default="")
    p.add_argument("--implicit-tls", action="store_true")
    p.add_argument("--reject", default="")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--stall-first-data", type=float, default=0)
    p.add_argument("--silent", action="store_true")
    p.add_argument("--mute-after-greeting", action="store_true")
    p.add_argument("--hangup-in-data", action="store_true")
    p.add_argument("--long-reply", action="store_true")
    p.add_argument("--odd-code", action="store_true")
    p.add_argument("--ehlo-421", action="store_true")
    p.add_argument("--ehlo-421-linger", action="store_true")
    p.add_argument("--endless-reply", action="store_true")
    p.add_argument("--auth-mechanisms", default="LOGIN")
    p.add_argument("--no-8bitmime", action="store_true")
    args = p.parse_args()
    import logging
    logging.basicConfig(level=logging.DEBUG if os.environ.get("SMTP_DEBUG") else logging.ERROR, stream=sys.stderr)
    if (args.silent or args.mute_after_greeting or args.hangup_in_data or args.long_reply or args.odd_code
            or args.ehlo_421 or args.ehlo_421_linger or args.endless_reply):
        scripted(args)
    else:
        run_aiosmtpd(args)


if __name__ == "__main__":
    main()
