#!/usr/bin/env python3
"""Kills the player at random moments of a long AutoSequence and starts it again, many times, and
compares where AutoResume picks up with where the programme should be by the wall clock: the
point that sounded when the player was killed (the last resume point moved on by the time it
played) moved on by the wall-clock time until the restart. The player's own time stamps take no
part in the reference. Headless (offscreen, SDL's dummy driver); needs sox.

    python3 scripts/kill-resume.py [--cycles N] [--seed S] [--player build/bin/jinglox]

Prints one line a cycle and the largest error; exits 1 when a resume missed by more than 1 s, or
when fewer cycles than asked could be run (the programme is made long enough for them)."""
import argparse
import datetime
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

ap = argparse.ArgumentParser()
ap.add_argument('--cycles', type=int, default=12)
ap.add_argument('--seed', type=int, default=1)
ap.add_argument('--player', default=os.path.join(os.path.dirname(__file__), '..', 'build', 'bin', 'jinglox'))
args = ap.parse_args()
random.seed(args.seed)
BIN = os.path.abspath(args.player)
work = tempfile.mkdtemp(prefix='kill-resume-')
home = os.path.join(work, 'home')
audio = os.path.join(work, 'audio')
os.makedirs(home)
os.makedirs(audio)
# Groups of 3 files, lengths 3..8 s (8 kHz mono keeps them small), enough of them for every cycle
# to play its longest (12 s) and be down its longest (4 s).
groups = []
for g in range(1, max(8, -(-args.cycles * 16 // 15) + 2) + 1):
    files = []
    for i in range(3):
        secs = random.choice([3, 4, 5, 6, 7, 8])
        p = f'{audio}/g{g}f{i}.wav'
        subprocess.run(['sox', '-n', '-r', '8000', '-c', '1', '-b', '16', p, 'synth', str(secs), 'sine', '440'], check=True)
        files.append((p, secs * 1000))
    groups.append(files)
acr = f'{audio}/show.acr'
with open(acr, 'wb') as f:
    lines = ['[Jinglox AutoCart File]']
    for g, files in enumerate(groups, 1):
        lines += [f'[Group {g}]'] + [p for p, _ in files] + ['']
    lines.append('[End]')
    f.write(('\r\n'.join(lines) + '\r\n').encode())
def ini(path, text):
    open(path, 'wb').write(text.replace('\n', '\r\n').encode())
ini(f'{home}/Jinglox.ini', '[Options]\nLogging=1\nContinuous AutoSequence=0\n[AutoRecover]\nAutoResume=1\nSave Interval=3\nIgnore Time=0\nDownTooLong=1\nStart At Last=0\n')
ini(f'{home}/~AUTOSAV.LYT', f'[Header]\nType=Jinglox Layout File\n[AutoCart]\nFileName={acr}\nGroup Number=1\n' +
    ''.join(f'File{i}={p}\n' for i, (p, _) in enumerate(groups[0])) + '[Options]\nAutoSequence=True\n')
# The programme starts at a whole second, so that its first time stamp is exact.
time.sleep(1 - time.time() % 1)
start_wall = time.time()
now = datetime.datetime.fromtimestamp(round(start_wall))
ini(f'{home}/~autores.ini', f'[AutoResume]\nTimeStamp={now:%Y-%m-%d %H:%M:%S}\nListIndex= 0\nPosition= 0\nAutoCartFile={acr}\nGroupNum= 1\n')

def status():
    d = {}
    for line in open(f'{home}/~autores.ini', 'rb').read().decode().split('\r\n'):
        if '=' in line:
            k, v = line.split('=', 1)
            d[k] = v.strip()
    return d


def logged(text):
    """How often the day logs hold text."""
    logdir = os.path.join(home, 'Logs')
    if not os.path.isdir(logdir):
        return 0
    return sum(open(os.path.join(logdir, f), 'rb').read().decode().count(text)
               for f in os.listdir(logdir))


def at_ms(g, i, p):
    """A point of the programme as milliseconds from its start."""
    return sum(ms for gg in groups[:g - 1] for _, ms in gg) + sum(ms for _, ms in groups[g - 1][:i]) + p


TOTAL_MS = sum(ms for files in groups for _, ms in files)


def saved_at():
    """Wall-clock time of the last write of the status file."""
    return os.stat(f'{home}/~autores.ini').st_mtime_ns / 1e9


def point(ms):
    """A programme point in milliseconds as group, entry and position."""
    for g, files in enumerate(groups, 1):
        for i, (_, length) in enumerate(files):
            if ms < length:
                return g, i, int(ms)
            ms -= length
    return None


env = dict(os.environ, JINGLOX_HOME=home, QT_QPA_PLATFORM='offscreen', SDL_AUDIODRIVER='dummy')
worst, failed, proc, cycles = 0, False, None, 0
# The programme point that sounded at a wall-clock time; the first is the status written above.
ref_ms, ref_wall = 0.0, start_wall
for cycle in range(args.cycles):
    stopped = logged('Play stopped')
    resumes = logged('Autoresume - System has been down')
    before = status()
    proc = subprocess.Popen([BIN], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # AutoResume logs the downtime, then rewrites the status at the resume point (Position
    # equals RecoverPosition); read it at once, before a later save replaces it. The time of
    # that write is when the resume point was reckoned.
    after, resumed_wall, deadline = None, None, time.time() + 10
    while time.time() < deadline:
        try:
            st, wall = status(), saved_at()
        except OSError:
            st, wall = {}, None
        if (logged('Autoresume - System has been down') > resumes
                and st.get('TimeStamp') != before['TimeStamp']
                and st.get('Position') == st.get('RecoverPosition')):
            after, resumed_wall = st, wall
            break
        if logged('Play stopped') > stopped:
            break
        time.sleep(0.02)
    if after is None:
        due = ref_ms + (time.time() - ref_wall) * 1000
        print(f'cycle {cycle}: ' + ('"Play stopped"' if logged('Play stopped') > stopped else 'no resume')
              + f', the wall clock puts the programme at {due / 1000:.1f} s of {TOTAL_MS / 1000:.1f} s'
              + ('' if due >= TOTAL_MS - 1000 else ' (too early!)'))
        failed = True
        break
    cycles += 1
    expected_ms = ref_ms + (resumed_wall - ref_wall) * 1000
    got = (int(after['GroupNum']), int(after['ListIndex']), int(after['RecoverPosition']))
    err = at_ms(*got) - expected_ms
    worst = max(worst, abs(err))
    exp = point(expected_ms)
    print(f'cycle {cycle}: down {resumed_wall - (kill_wall if cycle else ref_wall):.2f} s by the wall clock: expected '
          + (f'g{exp[0]} e{exp[1]} p{exp[2]}' if exp else 'the end of the programme')
          + f', resumed g{got[0]} e{got[1]} p{got[2]}, error {err:.0f} ms')
    ref_ms, ref_wall = at_ms(*got), resumed_wall
    time.sleep(random.uniform(2, 12))
    kill_wall = time.time()
    proc.send_signal(signal.SIGKILL)
    proc.wait()
    proc = None
    # Where the programme was at the kill by the wall clock, and by the player's last status
    # save moved on to the kill (what its resume will count from).
    ref_ms, ref_wall = ref_ms + (kill_wall - ref_wall) * 1000, kill_wall
    last = status()
    own = at_ms(int(last['GroupNum']), int(last['ListIndex']), int(last['Position'])) + (kill_wall - saved_at()) * 1000
    print(f'   killed at {ref_ms / 1000:.2f} s of the programme by the wall clock, '
          f'{own / 1000:.2f} s by the last status save')
    time.sleep(random.uniform(0.5, 4))
if proc:
    proc.kill()
    proc.wait()
if cycles < args.cycles:
    print(f'only {cycles} of {args.cycles} cycles ran')
print(f'largest error: {worst:.0f} ms over {cycles} cycles (files in {work})')
sys.exit(1 if failed or cycles < args.cycles or worst > 1000 else 0)
