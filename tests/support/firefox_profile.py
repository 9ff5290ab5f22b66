#!/usr/bin/python3
"""Makes a fresh Firefox profile that holds the bookmarks of a Netscape bookmark file.

    firefox_profile.py PROFILE_DIR BOOKMARKS_HTML [--firefox PROGRAM] [--timeout SECONDS]

Firefox reads the file on its first start (prefs browser.places.importBookmarksHTML and
browser.bookmarks.file), runs headless until its places.sqlite holds every address of the file,
then is stopped. Firefox is always killed when the time is up; the exit status is 0 when the
bookmarks arrived, 1 when they did not, 2 when no Firefox is found. The profile's places.sqlite
(and its -wal file, when Firefox left one) is what the caller reads afterwards.
"""

import argparse
import html
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

PREFS = {
    "browser.places.importBookmarksHTML": True,
    "browser.bookmarks.file": None,  # set to the file
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.enabled": False,
    "app.update.auto": False,
    "app.normandy.enabled": False,
    "extensions.update.enabled": False,
    "browser.safebrowsing.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.startup.page": 0,
}


def find_firefox(given):
    for name in [given] if given else ["firefox-esr", "firefox"]:
        path = shutil.which(name)
        if path:
            return path
    return None


def js_value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    return '"' + str(value).replace("\\", "\\\\").replace('"', '\\"') + '"'


def expected_addresses(bookmarks_html):
    with open(bookmarks_html, encoding="utf-8", errors="replace") as f:
        text = f.read()
    return {html.unescape(m) for m in re.findall(r'<A\s[^>]*?HREF="([^"]*)"', text, re.IGNORECASE)}


def stored_addresses(profile):
    """The bookmarked addresses in a copy of the profile's database (Firefox holds the file)."""
    source = os.path.join(profile, "places.sqlite")
    if not os.path.exists(source):
        return set()
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "places.sqlite")
        try:
            shutil.copyfile(source, copy)
            if os.path.exists(source + "-wal"):
                shutil.copyfile(source + "-wal", copy + "-wal")
            con = sqlite3.connect(copy)
            try:
                rows = con.execute(
                    "SELECT p.url FROM moz_bookmarks b JOIN moz_places p ON p.id = b.fk WHERE b.type = 1"
                ).fetchall()
            finally:
                con.close()
        except (OSError, sqlite3.Error):
            return set()
    return {r[0] for r in rows}


def make_profile(profile, bookmarks_html, firefox=None, timeout=90):
    program = find_firefox(firefox)
    if not program:
        return 2
    os.makedirs(profile, exist_ok=True)
    prefs = dict(PREFS)
    prefs["browser.bookmarks.file"] = os.path.abspath(bookmarks_html)
    with open(os.path.join(profile, "user.js"), "w", encoding="utf-8") as f:
        for key, value in prefs.items():
            f.write('user_pref("%s", %s);\n' % (key, js_value(value)))
    wanted = expected_addresses(bookmarks_html)
    env = dict(os.environ, MOZ_HEADLESS="1", MOZ_CRASHREPORTER_DISABLE="1")
    env.pop("DISPLAY", None)
    proc = subprocess.Popen(
        [program, "--headless", "--no-remote", "--profile", profile, "about:blank"],
        env=env,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
        start_new_session=True,
    )
    ok = False
    try:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and proc.poll() is None:
            if wanted <= stored_addresses(profile):
                ok = True
                break
            time.sleep(0.5)
        # Let Firefox finish what it writes together with the bookmarks (tags, dates).
        if ok:
            time.sleep(1.0)
    finally:
        stop(proc)
    return 0 if ok else 1


def stop(proc):
    """A polite stop first (Firefox flushes its database on SIGTERM), then a kill of the group."""
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("profile")
    parser.add_argument("bookmarks_html")
    parser.add_argument("--firefox")
    parser.add_argument("--timeout", type=float, default=90)
    args = parser.parse_args()
    sys.exit(make_profile(args.profile, args.bookmarks_html, args.firefox, args.timeout))


if __name__ == "__main__":
    main()
