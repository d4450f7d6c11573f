#!/usr/bin/env python3
"""Kills the player at random moments of a long AutoSequence and starts it again, many times, and
compares where AutoResume picks up with where the programme should be: the last saved status
moved on by the downtime its whole-second time stamps give, through the following entries and
groups. Headless (offscreen, SDL's dummy driver); needs sox.

    python3 scripts/kill-resume.py [--cycles N] [--seed S] [--player build/bin/jinglox]

Prints one line a cycle and the largest error; exits 1 when a resume missed by more than 1 s."""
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
# 8 groups x 3 files, lengths 3..8 s (8 kHz mono keeps them small)
groups = []
for g in range(1, 9):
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
now = datetime.datetime.now()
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


def expected(st, down_s):
    """The saved point moved on by the downtime; None past the end of the programme."""
    g, i, pos = int(st['GroupNum']), int(st['ListIndex']), int(st['Position']) + down_s * 1000
    while g <= len(groups):
        files = groups[g - 1]
        while i < len(files):
            if pos < files[i][1]:
                return g, i, pos
            pos -= files[i][1]
            i += 1
        g, i = g + 1, 0
    return None


env = dict(os.environ, JINGLOX_HOME=home, QT_QPA_PLATFORM='offscreen', SDL_AUDIODRIVER='dummy')
worst, failed, proc = 0, False, None
for cycle in range(args.cycles):
    before = status()
    stopped = logged('Play stopped')
    resumes = logged('Autoresume - System has been down')
    proc = subprocess.Popen([BIN], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # AutoResume logs the downtime, then rewrites the status at the resume point (Position
    # equals RecoverPosition); read it at once, before a later save replaces it.
    after, deadline = None, time.time() + 5
    while time.time() < deadline:
        try:
            st = status()
        except OSError:
            st = {}
        if (logged('Autoresume - System has been down') > resumes
                and st.get('TimeStamp') != before['TimeStamp']
                and st.get('Position') == st.get('RecoverPosition')):
            after = st
            break
        if logged('Play stopped') > stopped:
            break
        time.sleep(0.02)
    ts = lambda s: datetime.datetime.strptime(s['TimeStamp'], '%Y-%m-%d %H:%M:%S')
    if after is None:
        ended = expected(before, int((datetime.datetime.now() - ts(before)).total_seconds()) - 1) is None
        print(f'cycle {cycle}: saved g{before["GroupNum"]} e{before["ListIndex"]} p{before["Position"]}: '
              + ('"Play stopped", the programme had ended' if logged('Play stopped') > stopped else 'no resume')
              + ('' if ended or logged('Play stopped') <= stopped else ' (too early!)'))
        failed = failed or logged('Play stopped') <= stopped or not ended
        break
    down = int((ts(after) - ts(before)).total_seconds())
    exp = expected(before, down)
    got = (int(after['GroupNum']), int(after['ListIndex']), int(after['RecoverPosition']))
    if exp is None:
        print(f'cycle {cycle}: resumed g{got[0]} e{got[1]} p{got[2]} past the end of the programme')
        failed = True
        break
    err = at_ms(*got) - at_ms(*exp)
    worst = max(worst, abs(err))
    print(f'cycle {cycle}: saved g{before["GroupNum"]} e{before["ListIndex"]} p{before["Position"]} at '
          f'{before["TimeStamp"]}, down {down} s: expected g{exp[0]} e{exp[1]} p{exp[2]}, '
          f'resumed g{got[0]} e{got[1]} p{got[2]}, error {err} ms')
    time.sleep(random.uniform(2, 12))
    proc.send_signal(signal.SIGKILL)
    proc.wait()
    proc = None
    time.sleep(random.uniform(0.5, 4))
if proc:
    proc.kill()
    proc.wait()
print(f'largest error: {worst} ms (files in {work})')
sys.exit(1 if failed or worst > 1000 else 0)
