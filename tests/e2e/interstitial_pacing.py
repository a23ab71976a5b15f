#!/usr/bin/env python3
"""Interstitials at the genre's pace over a run of levels, headless.

    interstitial_pacing.py KESTREL ASSETS INPUT

A player's input script (INPUT: keys and touches only) wins level 1 four times in one run,
pressing Replay on the result panel after each interstitial. The first three flights take
over 30 s of play and each result brings an interstitial; the fourth is won 25 s after
the last one, and its result shows none ("held back"). Over the whole run, every result
asks for one, and one is shown exactly when 30 s of game time have passed since the last
(the 5 s the advertisement holds the game do not count).

Should a change to the flying or the fight make a scripted flight lose its kills, the
scenario check says which flight moved; the script's comments say what each flight does,
so its turn can be re-timed.
"""

import os
import re
import subprocess
import sys
import tempfile

SPACING = 30.0


def main():
    kestrel, assets, script = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as tmp:
        store, log = os.path.join(tmp, "prefs.sqlite"), os.path.join(tmp, "run.log")
        for key, value in (("level", 1), ("levelUnlock", 1)):
            subprocess.run([kestrel, "store", "set", key, "int", str(value), "--store", store], check=True,
                           stdout=subprocess.DEVNULL)
        env = dict(os.environ, MESA_GL_VERSION_OVERRIDE="2.1", SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="offscreen")
        run = subprocess.run([kestrel, "--assets", assets, "--headless", "--seed", "1", "--fixed-dt", "0.02",
                              "--store", store, "--log", log, "--scene", "GamePlay", "--seconds", "180",
                              "--input", script], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            print(f"kestrel exited with {run.returncode}\n{run.stdout[-2000:]}")
            return 1
        lines = open(log, encoding="utf-8", errors="replace").read().splitlines()

    # (game time, what): results, interstitials shown, interstitials held back (with the play
    # the game counted since the last one).
    events = []
    for line in lines:
        parts = line.split("\t")
        if len(parts) < 3:
            continue
        t, text = float(parts[0]), parts[2]
        if text == "Level Complete":
            events.append((t, "result", None))
        elif text == "Showing interstitial ad.":
            events.append((t, "shown", None))
        else:
            m = re.match(r"Interstitial ad held back: ([0-9.]+) s of play since the last one\.$", text)
            if m:
                events.append((t, "held", float(m.group(1))))

    failures = []
    outcomes = []  # per result: (result time, "shown"/"held", play since the level began)
    last_shown = None
    level_began = 0.0
    for i, (t, what, _) in enumerate(events):
        if what != "result":
            continue
        after = events[i + 1] if i + 1 < len(events) else None
        if not after or after[1] == "result" or not (0.9 <= after[0] - t <= 1.1):
            failures.append(f"the result at {t:.2f} s asked for no interstitial a second later")
            continue
        at, outcome, since = after
        if last_shown is not None:
            gap = at - last_shown
            if outcome == "shown" and gap < SPACING:
                failures.append(f"an interstitial at {at:.2f} s, only {gap:.2f} s of play after the last")
            if outcome == "held":
                if gap >= SPACING:
                    failures.append(f"held back at {at:.2f} s after {gap:.2f} s of play")
                if abs(since - gap) > 0.05:
                    failures.append(f"held back at {at:.2f} s says {since} s of play, the log's clock {gap:.2f} s")
        elif outcome != "shown":
            failures.append(f"the run's first result (at {t:.2f} s) showed no interstitial")
        outcomes.append((t, outcome, t - level_began))
        if outcome == "shown":
            last_shown = at
        level_began = at  # Replay is pressed once the interstitial has closed

    shape = [o for _, o, _ in outcomes[:4]]
    if shape != ["shown", "shown", "shown", "held"]:
        failures.append(f"the four flights gave {shape}, wanted three interstitials and then none")
    for n, (t, _, play) in enumerate(outcomes[:4], 1):
        if (play > SPACING) != (n < 4):
            failures.append(f"flight {n} took {play:.2f} s of play (result at {t:.2f} s): "
                            f"{'over' if n < 4 else 'under'} {SPACING:.0f} s wanted")

    for n, (t, o, play) in enumerate(outcomes, 1):
        print(f"flight {n}: result at {t:.2f} s after {play:.2f} s of play, interstitial {o}")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
