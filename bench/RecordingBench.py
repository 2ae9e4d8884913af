#!/usr/bin/python3
"""What a long screen recording costs: memory, disk and processor time of `flipvane-cli record`
under Xvfb, against ffmpeg's x11grab capturing the same screen at the same rate in the same run.

Three runs, each on a fresh Xvfb:
  typical  1920x1080 at 15 a second while an xterm and vim in it are driven by xdotool (typing,
           listing files, scrolling): the peak resident memory, the spool's peak size on disk
           against the size of the raw pictures taken, and the pictures taken against those due
           (none dropped when equal);
  still    1280x720 at 30 a second of a screen where nothing happens: the share of one core the
           recording takes (the encoding afterwards left out), and ffmpeg's for the same capture;
  peer     ffmpeg x11grab of the typical screen at 15 a second into nothing, for its memory and
           processor time.

Usage: RecordingBench.py [--cli PATH] [--seconds S]   (default 600 seconds for the typical run)
"""
import argparse
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

TICKS = os.sysconf("SC_CLK_TCK")
SUMMARY = re.compile(r"([\d.]+) seconds, (\d+) pictures \((\d+) showing a change\)")


def start_xvfb(size):
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", size + "x24", "-nolisten", "tcp",
                               "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def processor_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def resident_bytes(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def folder_bytes(folder):
    total = 0
    for root, _, files in os.walk(folder):
        for name in files:
            try:
                total += os.path.getsize(os.path.join(root, name))
            except OSError:
                pass
    return total


class Watch:
    """Samples a running process: its peak memory, a folder's peak size, and its processor time
    between two moments of its run (from `first` to `last` seconds after its start)."""

    def __init__(self, process, folder, first, last, stopped=None):
        self.peak_memory = 0
        self.peak_recording_memory = 0
        self.peak_disk = 0
        self.cpu = None
        start = time.monotonic()
        cpu_first = None
        while process.poll() is None:
            now = time.monotonic() - start
            try:
                self.peak_memory = max(self.peak_memory, resident_bytes(process.pid))
                if stopped is None or not stopped.is_set():
                    self.peak_recording_memory = self.peak_memory
                if cpu_first is None and now >= first:
                    cpu_first = (now, processor_seconds(process.pid))
                if self.cpu is None and cpu_first is not None and now >= last:
                    cpu_last = (now, processor_seconds(process.pid))
                    self.cpu = (cpu_last[1] - cpu_first[1]) / (cpu_last[0] - cpu_first[0])
            except (FileNotFoundError, ProcessLookupError, IndexError):
                break
            if folder:
                self.peak_disk = max(self.peak_disk, folder_bytes(folder))
            time.sleep(0.25)


def drive_desktop(display, stop):
    """An xterm with a shell and vim, typed into as a person would, until stop is set."""
    env = dict(os.environ, DISPLAY=display)
    term = subprocess.Popen(["xterm", "-geometry", "160x50+0+0", "-fa", "DejaVu Sans Mono", "-fs", "11"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2)
    lines = ["ls -l /usr/bin | head -60", "vim /tmp/flipvane-bench-notes.txt", "i", "Recording the screen.",
             "A line typed at a person's pace, then another.", "\x1b", ":q!", "cat /etc/os-release",
             "seq 1 200 | column -c 150", "clear"]
    step = 0
    while not stop.is_set():
        line = lines[step % len(lines)]
        subprocess.run(["xdotool", "type", "--delay", "60", line], env=env, stderr=subprocess.DEVNULL)
        if line not in ("i", "\x1b"):
            subprocess.run(["xdotool", "key", "Return"], env=env, stderr=subprocess.DEVNULL)
        subprocess.run(["xdotool", "mousemove", str(200 + 37 * step % 1400), str(150 + 23 * step % 800)], env=env)
        step += 1
        stop.wait(1.0)
    term.terminate()
    term.wait()


def record(cli, display, size, rate, seconds, cache, first, last):
    env = dict(os.environ, DISPLAY=display, XDG_CACHE_HOME=cache)
    env.pop("WAYLAND_DISPLAY", None)
    out = os.path.join(cache, "out.gif")
    process = subprocess.Popen([cli, "record", "--monitor", "0", "--fps", str(rate), "--duration", str(seconds), out],
                               env=env, stderr=subprocess.PIPE, text=True)
    errors = []
    stopped = threading.Event()

    def read_errors():
        for line in process.stderr:
            errors.append(line)
            if SUMMARY.search(line):
                stopped.set()  # the recording is over; the encoding begins

    reader = threading.Thread(target=read_errors)
    reader.start()
    watch = Watch(process, os.path.join(cache, "flipvane"), first, last, stopped)
    process.wait()
    reader.join()
    match = SUMMARY.search("".join(errors))
    if not match:
        raise RuntimeError("flipvane-cli record failed: " + "".join(errors))
    # The recording's own measures stand even when making the animation afterwards failed (a long
    # recording's frames can be more than the memory budget allows); the table says so.
    failure = errors[-1].strip() if process.returncode != 0 else None
    width, height = (int(n) for n in size.split("x"))
    pictures = int(match.group(2))
    return {"memory": watch.peak_memory, "recording memory": watch.peak_recording_memory, "disk": watch.peak_disk,
            "cpu": watch.cpu, "pictures": pictures, "changed": int(match.group(3)),
            "due": int(float(match.group(1)) * rate), "raw": pictures * width * height * 3,
            "gif": os.path.getsize(out) if failure is None else 0, "failure": failure}


def ffmpeg_capture(display, size, rate, seconds, first, last):
    process = subprocess.Popen(["ffmpeg", "-loglevel", "fatal", "-f", "x11grab", "-framerate", str(rate),
                                "-video_size", size, "-draw_mouse", "1", "-i", display + "+0,0", "-t", str(seconds),
                                "-f", "null", "-"], stdout=subprocess.DEVNULL)
    watch = Watch(process, None, first, last)
    process.wait()
    return {"memory": watch.peak_memory, "cpu": watch.cpu}


def megabytes(count):
    return "%.1f MB" % (count / 1e6)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.environ.get("FLIPVANE_CLI", "build-bench/flipvane-cli"))
    parser.add_argument("--seconds", type=float, default=600)
    args = parser.parse_args()
    cache = tempfile.mkdtemp(prefix="flipvane-recording-bench-")
    try:
        size = "1920x1080"
        server, display = start_xvfb(size)
        stop = threading.Event()
        desktop = threading.Thread(target=drive_desktop, args=(display, stop))
        desktop.start()
        try:
            typical = record(args.cli, display, size, 15, args.seconds, cache, 2, args.seconds - 1)
            peer = ffmpeg_capture(display, size, 15, min(args.seconds, 60), 2, min(args.seconds, 60) - 1)
        finally:
            stop.set()
            desktop.join()
            server.terminate()
            server.wait()

        still_size = "1280x720"
        still_seconds = 20
        server, display = start_xvfb(still_size)
        try:
            still = record(args.cli, display, still_size, 30, still_seconds, cache, 2, still_seconds - 1)
            still_peer = ffmpeg_capture(display, still_size, 30, still_seconds, 2, still_seconds - 1)
        finally:
            server.terminate()
            server.wait()
    finally:
        shutil.rmtree(cache, ignore_errors=True)

    print("Typical activity, %s at 15/s for %g s (xterm, vim, typing by xdotool)" % (size, args.seconds))
    print("| measure | Flipvane | ffmpeg x11grab (to null) | target |")
    print("|---|---|---|---|")
    print("| peak resident memory while recording | %s | %s | at most 300 MB |"
          % (megabytes(typical["recording memory"]), megabytes(peer["memory"])))
    print("| peak resident memory with the encoding after | %s (%d frames) | - | - |"
          % (megabytes(typical["memory"]), typical["changed"]))
    print("| spool on disk, peak | %s (%.4f of the raw %s) | - | at most 1/10 of raw |"
          % (megabytes(typical["disk"]), typical["disk"] / typical["raw"], megabytes(typical["raw"])))
    print("| pictures taken / due | %d / %d | - | none dropped |" % (typical["pictures"], typical["due"]))
    print("| processor, share of one core | %.3f | %.3f | - |" % (typical["cpu"] or 0, peer["cpu"] or 0))
    print("| GIF written | %s | - | - |" % (typical["failure"] or megabytes(typical["gif"])))
    print()
    print("Still screen, %s at 30/s for %d s" % (still_size, still_seconds))
    print("| measure | Flipvane | ffmpeg x11grab (to null) | target |")
    print("|---|---|---|---|")
    print("| processor, share of one core | %.3f | %.3f | at most 0.25 |" % (still["cpu"] or 0, still_peer["cpu"] or 0))
    print("| pictures taken / due | %d / %d | - | - |" % (still["pictures"], still["due"]))


if __name__ == "__main__":
    main()
