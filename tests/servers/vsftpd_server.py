#!/usr/bin/env python3
"""vsftpd on 127.0.0.1 and a free port, with a configuration of its own in --work.

The local account lkhftp (made by setup-ftp-account, which needs root, as vsftpd does) logs in
with the password below; its login folder is WORK/ftproot, not its home, so that paths relative
to the login folder and absolute ones differ.

Prints "PORT n", "ROOT folder", "LOG file", with --tls also "CA file", and "READY" once vsftpd
answers; stops vsftpd when stdin closes.

  --tls      FTPS: AUTH TLS with a certificate for 127.0.0.1 signed by a test authority made in
             WORK/tls (the authority is WORK/tls/ca.pem); logins and data must be encrypted.
  --chroot   the session is locked into the login folder (it is "/" there).
"""
import argparse
import os
import pwd
import signal
import socket
import subprocess
import sys
import tempfile
import time

from server_life import wait_for_stdin_close

USER = "lkhftp"
PASSWORD = "lkh-ftp-test"
PAM_SERVICE = "lkh-vsftpd"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def make_certificates(folder):
    """A test authority and an RSA server certificate for 127.0.0.1 and localhost."""
    os.makedirs(folder, exist_ok=True)
    run = lambda args: subprocess.run(["openssl"] + args, check=True, cwd=folder, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE)
    rsa = ["-newkey", "rsa:2048", "-nodes"]
    run(["req", "-x509"] + rsa + ["-keyout", "ca.key", "-out", "ca.pem", "-days", "3", "-subj", "/CN=Linkhort FTP Test CA",
         "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
    run(["req"] + rsa + ["-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"])
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
    run(["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
         "server.pem", "-days", "3", "-extfile", "server.ext"])
    return os.path.join(folder, "ca.pem")


def config(work, port, args):
    lines = {
        "listen": "YES", "listen_ipv6": "NO", "background": "NO",
        "listen_address": "127.0.0.1", "listen_port": str(port),
        "anonymous_enable": "NO", "local_enable": "YES", "write_enable": "YES", "local_umask": "022",
        "pam_service_name": PAM_SERVICE, "userlist_enable": "NO",
        "secure_chroot_dir": os.path.join(work, "empty"),
        "local_root": os.path.join(work, "ftproot"),
        "chroot_local_user": "YES" if args.chroot else "NO",
        "allow_writeable_chroot": "YES",
        "pasv_enable": "YES", "pasv_min_port": "30000", "pasv_max_port": "59999",
        # Containers often forbid the namespaces and the system call filter vsftpd uses by default.
        "seccomp_sandbox": "NO", "isolate": "NO", "isolate_network": "NO",
        "xferlog_enable": "YES", "xferlog_std_format": "NO", "log_ftp_protocol": "YES",
        "vsftpd_log_file": os.path.join(work, "vsftpd.log"), "dual_log_enable": "NO",
        "ftpd_banner": "Linkhort vsftpd test server",
    }
    if args.tls:
        tls = os.path.join(work, "tls")
        lines.update({
            "ssl_enable": "YES", "rsa_cert_file": os.path.join(tls, "server.pem"),
            "rsa_private_key_file": os.path.join(tls, "server.key"),
            # The built-in default is a cipher that today's OpenSSL no longer offers.
            "ssl_ciphers": "HIGH", "force_local_logins_ssl": "YES", "force_local_data_ssl": "YES",
        })
    return "".join("%s=%s\n" % kv for kv in lines.items())


def wait_until_answering(port, process, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if process.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
                if s.recv(3) == b"220":
                    return True
        except OSError:
            pass
        time.sleep(0.05)
    return False


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--work", required=True)
    p.add_argument("--tls", action="store_true")
    p.add_argument("--chroot", action="store_true")
    args = p.parse_args()
    try:
        account = pwd.getpwnam(USER)
    except KeyError:
        sys.exit("vsftpd_server: no user %s; run tests/servers/setup-ftp-account as root" % USER)

    work = os.path.abspath(args.work)
    for folder in ("empty", "ftproot"):
        os.makedirs(os.path.join(work, folder), exist_ok=True)
    # The account must reach its login folder through the test's own (private) folders.
    tmp_root = os.path.realpath(tempfile.gettempdir())
    folder = os.path.realpath(work)
    os.chmod(folder, os.stat(folder).st_mode | 0o111)
    while folder.startswith(tmp_root + "/"):
        os.chmod(folder, os.stat(folder).st_mode | 0o111)
        folder = os.path.dirname(folder)
    os.chmod(os.path.join(work, "empty"), 0o755)
    os.chown(os.path.join(work, "ftproot"), account.pw_uid, account.pw_gid)
    ca = make_certificates(os.path.join(work, "tls")) if args.tls else ""

    conf = os.path.join(work, "vsftpd.conf")
    for attempt in range(5):
        port = free_port()
        with open(conf, "w") as f:
            f.write(config(work, port, args))
        # vsftpd refuses a configuration file that others may write to.
        os.chmod(conf, 0o600)
        process = subprocess.Popen(["vsftpd", conf], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=sys.stderr)
        if wait_until_answering(port, process):
            break
        process.kill()
        process.wait()
    else:
        sys.exit("vsftpd_server: vsftpd did not start")

    stopping = []

    def stop():
        stopping.append(True)
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(3)
        except subprocess.TimeoutExpired:
            process.kill()
        os._exit(0)

    out = ["PORT %d" % port, "ROOT %s" % os.path.join(work, "ftproot"), "LOG %s" % os.path.join(work, "vsftpd.log")]
    if ca:
        out.append("CA %s" % ca)
    sys.stdout.write("\n".join(out) + "\nREADY\n")
    sys.stdout.flush()
    wait_for_stdin_close(stop)
    process.wait()
    time.sleep(0.5)
    os._exit(0 if stopping else 1)


if __name__ == "__main__":
    main()
