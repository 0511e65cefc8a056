#!/usr/bin/env python3
"""Makes the game's sound effects: content/sounds/*.wav, 22050 Hz, 16-bit, mono.

Every sound is synthesised here from sines, a seeded noise source and a few one-pole filters, so
the committed .wav files can be checked against this script instead of being taken on trust.

Regenerate them from the repository root with:

    python3 tools/make_sounds.py            # writes content/sounds/
    python3 tools/make_sounds.py --out DIR  # writes somewhere else, to compare

The output is the same on every run: the noise comes from random.Random with a fixed seed per
sound (derived from its name), and nothing depends on the clock. Only the standard library is used.
"""

import argparse
import math
import random
import struct
import wave
from pathlib import Path

RATE = 22050
SEED = 20240611
TAU = 2.0 * math.pi


def frames(seconds):
    return int(round(seconds * RATE))


def env_exp(t, tau):
    return math.exp(-t / tau)


def fade(samples, fade_in=0.0015, fade_out=0.006):
    # A hard edge at either end is heard as a click of its own, so every sound eases in and out.
    n = len(samples)
    a = max(1, frames(fade_in))
    b = max(1, frames(fade_out))
    for i in range(min(a, n)):
        samples[i] *= i / a
    for i in range(min(b, n)):
        samples[n - 1 - i] *= i / b
    return samples


def normalise(samples, peak=0.9):
    top = max(abs(s) for s in samples) or 1.0
    return [s * peak / top for s in samples]


def one_pole_lowpass(samples, cutoff):
    k = 1.0 - math.exp(-TAU * cutoff / RATE)
    out, y = [], 0.0
    for s in samples:
        y += k * (s - y)
        out.append(y)
    return out


def noise(rng, n):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def sweep_sine(n, f_start, f_end, tau_f):
    # Exponential pitch drop: the fast fall in the first milliseconds is what reads as weight.
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        f = f_end + (f_start - f_end) * math.exp(-t / tau_f)
        phase += TAU * f / RATE
        out.append(math.sin(phase))
    return out


def tone(n, freq, harmonics=((1, 1.0),)):
    return [sum(a * math.sin(TAU * freq * h * i / RATE) for h, a in harmonics) for i in range(n)]


def impact(rng, length, f_start, f_end, body_tau, noise_tau, noise_cut, click_amount, drive):
    """A thump (falling sine), a click transient on top, and a short burst of dull noise."""
    n = frames(length)
    body = sweep_sine(n, f_start, f_end, 0.03)
    burst = one_pole_lowpass(noise(rng, n), noise_cut)
    click = noise(rng, n)
    out = []
    for i in range(n):
        t = i / RATE
        s = body[i] * env_exp(t, body_tau)
        s += 0.6 * burst[i] * env_exp(t, noise_tau)
        s += click_amount * click[i] * env_exp(t, 0.0015)
        # Soft saturation keeps the peak in check while making the body louder: it punches.
        out.append(math.tanh(drive * s))
    return out


def make_hit(rng):
    return impact(rng, 0.32, 180.0, 55.0, 0.07, 0.035, 2500.0, 1.2, 2.2)


def make_punch_heavy(rng):
    return impact(rng, 0.5, 140.0, 38.0, 0.12, 0.06, 1600.0, 1.4, 3.0)


def make_step(rng):
    n = frames(0.14)
    body = sweep_sine(n, 110.0, 60.0, 0.02)
    scuff = one_pole_lowpass(noise(rng, n), 900.0)
    out = []
    for i in range(n):
        t = i / RATE
        out.append(0.8 * body[i] * env_exp(t, 0.028) + 0.5 * scuff[i] * env_exp(t, 0.012))
    # Footsteps repeat several times a second: kept well below the hit so they sit underneath.
    return normalise(out, 0.55)


def make_click(rng):
    n = frames(0.05)
    grit = noise(rng, n)
    out = []
    for i in range(n):
        t = i / RATE
        out.append(math.sin(TAU * 1800.0 * t) * env_exp(t, 0.006) + 0.25 * grit[i] * env_exp(t, 0.002))
    return normalise(out, 0.7)


def chime(n, freq, tau, start=0):
    """A bright bell-like note starting at frame `start`; the upper partials die first."""
    out = [0.0] * n
    partials = ((1.0, 1.0, 1.0), (2.0, 0.35, 0.6), (3.0, 0.2, 0.35))
    attack = 0.002  # struck, not switched on: an instant onset is heard as a click across the band
    for i in range(start, n):
        t = (i - start) / RATE
        ramp = min(1.0, t / attack)
        out[i] = ramp * sum(a * math.sin(TAU * freq * h * t) * env_exp(t, tau * d) for h, a, d in partials)
    return out


def mix(*tracks):
    return [sum(v) for v in zip(*tracks)]


def make_coin(rng):
    n = frames(0.45)
    first = chime(n, 987.77, 0.05)                       # B5, cut short by the next note
    second = chime(n, 1318.51, 0.16, start=frames(0.075))  # E6, rings out
    for i in range(frames(0.075), n):
        first[i] *= env_exp((i - frames(0.075)) / RATE, 0.01)
    return mix(first, second)


def make_win(rng):
    n = frames(0.55)
    notes = (523.25, 659.25, 783.99, 1046.5)  # C5 E5 G5 C6
    step = frames(0.085)
    tracks = [chime(n, f, 0.09 if k < 3 else 0.22, start=k * step) for k, f in enumerate(notes)]
    return mix(*tracks)


def make_fail(rng):
    n = frames(0.55)
    out, phase = [], 0.0
    half = frames(0.22)
    for i in range(n):
        t = i / RATE
        base = 392.0 if i < half else 311.13  # G4 then D#4: down a third, the classic "not quite"
        f = base * (1.0 + 0.012 * math.sin(TAU * 6.0 * t))
        phase += TAU * f / RATE
        # Triangle wave: softer than a square, still reads through small phone speakers.
        tri = 2.0 / math.pi * math.asin(math.sin(phase))
        local = t if i < half else t - half / RATE
        length = half / RATE if i < half else (n - half) / RATE
        env = min(1.0, local / 0.01) * (1.0 - local / length) ** 1.5
        out.append(tri * env)
    return out


def make_whoosh(rng):
    n = frames(0.4)
    src = noise(rng, n)
    out = []
    low = band = 0.0
    for i in range(n):
        t = i / n
        # A band-pass sweeping up then down past the listener; state-variable filter, damped.
        centre = 250.0 + 1500.0 * math.sin(math.pi * t)
        f = 2.0 * math.sin(math.pi * centre / RATE)
        q = 0.3
        high = src[i] - low - q * band
        band += f * high
        low += f * band
        out.append(band * math.sin(math.pi * t) ** 2)
    # Air moving is dark: what is left of the top end would hiss.
    return one_pole_lowpass(out, 2500.0)


SOUNDS = {
    "hit": make_hit,
    "step": make_step,
    "click": make_click,
    "coin": make_coin,
    "win": make_win,
    "fail": make_fail,
    "whoosh": make_whoosh,
    "punch_heavy": make_punch_heavy,
}


def write_wav(path, samples):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)


def main():
    default_out = Path(__file__).resolve().parent.parent / "content" / "sounds"
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=default_out, help="folder to write the .wav files to")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    for name, make in sorted(SOUNDS.items()):
        # Seeded by name, so adding a sound never changes the others.
        rng = random.Random(f"{SEED}:{name}")
        samples = fade(normalise(make(rng)) if name not in ("step", "click") else make(rng))
        assert len(samples) < frames(0.6), name
        write_wav(args.out / f"{name}.wav", samples)
        print(f"{args.out / (name + '.wav')}: {len(samples) / RATE:.3f} s")


if __name__ == "__main__":
    main()
