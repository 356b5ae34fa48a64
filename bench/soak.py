# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The soak behind bench/soak.sh (see there). Nothing of the user's own display, bus or data is
touched: the X server, folders and secret store are private to the run."""

import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# How long each session lasts, unless the third argument says otherwise (a short smoke run).
SESSION_SECONDS = 20.0
MOVES_PER_SECOND = 120
# Each session's moves add up to a known offset from the screen's centre, in steps with
# fractions, so both the carried remainder and every whole pixel are checked.
# 2280 moves cross most of the 1280 × 800 screen: 1140 px right and 570 px down.
STEP = (0.5, 0.25)
START = (60, 100)
# Outside motion before each session: another XTest client pushes the pointer against the
# left edge (40 × 1200 px, clamped by the server), then warps it to where the session starts.
PUSHES = 40
PUSH = -1200


def run(*arguments, **options):
    return subprocess.run(arguments, check=True, capture_output=True, text=True, **options)


def start_display(work):
    for number in range(180, 220):
        if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x800x24",
                                   "-nolisten", "tcp", "-noreset"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = f":{number}"
        for _ in range(50):
            if subprocess.run(["xdpyinfo"], capture_output=True).returncode == 0:
                return server
            time.sleep(0.1)
        server.kill()
    sys.exit("could not start Xvfb")


def pointer():
    fields = dict(item.split(":") for item in run("xdotool", "getmouselocation").stdout.split())
    return int(fields["x"]), int(fields["y"])


def outside_motion():
    chain = []
    for _ in range(PUSHES):
        chain += ["mousemove_relative", "--", str(PUSH), "0"]
    run("xdotool", *chain, "mousemove", str(START[0]), str(START[1]))


def process_figures(pid):
    with open(f"/proc/{pid}/status") as file:
        status = dict(line.split(":", 1) for line in file)
    return {"rss_kb": int(status["VmRSS"].split()[0]), "threads": int(status["Threads"]),
            "fds": len(os.listdir(f"/proc/{pid}/fd"))}


def growth_per_hour(samples):
    """Least-squares slope of resident memory over time, in kB per hour."""
    if len(samples) < 2:
        return 0.0
    times = [t for t, _ in samples]
    values = [v for _, v in samples]
    mean_t = sum(times) / len(times)
    mean_v = sum(values) / len(values)
    spread = sum((t - mean_t) ** 2 for t in times)
    if spread == 0:
        return 0.0
    slope = sum((t - mean_t) * (v - mean_v) for t, v in samples) / spread
    return slope * 3600


def session(controller, port, token_file, seconds):
    """One resume and `seconds` of moves; whether the pointer ended exactly where they add up
    to."""
    start = pointer()
    moves = int((seconds - 1.0) * MOVES_PER_SECOND)
    client = subprocess.Popen(
        [controller, "--send-resume", "--port", str(port), "--token-file", token_file,
         "--linger-ms", "300"],
        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    time.sleep(0.3)  # the handshake and the resume
    began = time.monotonic()
    line = f"move {STEP[0]} {STEP[1]}\n"
    for index in range(moves):
        delay = began + index / MOVES_PER_SECOND - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        client.stdin.write(line)
        client.stdin.flush()
    client.stdin.close()
    client.wait(timeout=30)
    time.sleep(0.2)
    expected = (start[0] + round(moves * STEP[0]), start[1] + round(moves * STEP[1]))
    end = pointer()
    return end == expected, end, expected


def main():
    # Stopped early, it still ends its receiver and X server and removes its folder.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("soak stopped"))
    minutes = float(sys.argv[1])
    build = sys.argv[2]
    session_seconds = float(sys.argv[3]) if len(sys.argv) > 3 else SESSION_SECONDS
    receiver_binary = os.path.join(build, "src/app/nimbletrace-receiver")
    controller = os.path.join(build, "src/controller/nimbletrace-controller")
    work = tempfile.mkdtemp(prefix="nimbletrace-soak-")
    children = []
    try:
        children.append(start_display(work))
        runtime = os.path.join(work, "run")
        os.mkdir(runtime, 0o700)
        os.environ.update({
            # No session bus: the file secret store needs none, and Qt must not start one.
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={work}/no-bus",
            "XDG_RUNTIME_DIR": runtime, "XDG_DATA_HOME": f"{work}/data",
            "XDG_CONFIG_HOME": f"{work}/config", "XDG_STATE_HOME": f"{work}/state",
            # The figures come from /proc/PID, which a non-dumpable process hides from its user.
            "NIMBLETRACE_ALLOW_CORE_DUMPS": "1",
        })
        pin = "".join(random.choice("0123456789") for _ in range(10))
        while subprocess.run([receiver_binary, "--set-pin", "--secret-store", "file"],
                             input=pin + "\n", capture_output=True, text=True).returncode != 0:
            pin = "".join(random.choice("0123456789") for _ in range(10))
        out = open(os.path.join(work, "receiver.out"), "w")
        receiver = subprocess.Popen(
            [receiver_binary, "--headless", "--secret-store", "file", "--pointer", "x11",
             "--open-pairing"], stdout=out, stderr=subprocess.STDOUT)
        children.append(receiver)

        def latest_port(after=0):
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                with open(out.name) as lines:
                    ports = [int(line.split()[1]) for line in lines if line.startswith("listening ")]
                if len(ports) > after:
                    return ports[-1], len(ports)
                time.sleep(0.05)
            sys.exit("the receiver did not listen:\n" + open(out.name).read())

        port, count = latest_port()
        token_file = os.path.join(work, "token")
        subprocess.run([controller, "--send-pair", "--secret-from-stdin", "--port", str(port),
                        "--token-file", token_file, "--linger-ms", "200"],
                       input=pin + "\n", check=True, capture_output=True, text=True)
        port, _ = latest_port(count)  # the pairing rebuilt the listener without the PIN

        first = process_figures(receiver.pid)
        started = time.monotonic()
        samples = []
        sessions = exact = 0
        misses = []
        while time.monotonic() - started < minutes * 60:
            outside_motion()
            landed, end, expected = session(controller, port, token_file, session_seconds)
            sessions += 1
            exact += landed
            if not landed:
                misses.append(f"session {sessions}: at {end}, expected {expected}")
            figures = process_figures(receiver.pid)
            samples.append((time.monotonic() - started, figures["rss_kb"]))
        last = process_figures(receiver.pid)
        steady = samples[1:] if len(samples) > 2 else samples

        print(f"soak: {minutes:g} min, {sessions} sessions of {session_seconds:g} s at "
              f"{MOVES_PER_SECOND} moves/s, {PUSHES} x {PUSH} px outside motion and a warp "
              "before each")
        print(f"moves exact: {'yes' if exact == sessions else 'no'} "
              f"({exact} of {sessions} sessions)")
        for miss in misses[:5]:
            print(f"  {miss}")
        print(f"resident memory: {first['rss_kb']} kB at start, {last['rss_kb']} kB at end, "
              f"growth {growth_per_hour(steady):+.0f} kB/h (least squares after the first "
              "session)")
        print(f"file descriptors: {first['fds']} at start, {last['fds']} at end")
        print(f"threads: {first['threads']} at start, {last['threads']} at end")
        running = receiver.poll() is None
        print(f"receiver still running: {'yes' if running else 'no'}")
        if exact != sessions or not running:
            sys.exit("soak failed: moves went astray or the receiver ended")
    finally:
        for child in reversed(children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    child.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
