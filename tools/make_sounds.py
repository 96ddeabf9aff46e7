#!/usr/bin/env python3
"""Synthesises the client's alert sounds into resources/sounds/ (standard library only).

Mono 16-bit PCM WAV files at 22050 Hz: "chatpublic.wav" and "chatprivate.wav", the chat alerts,
"bell.wav", played when a contact rings, "downloadcompleted.wav", played when a download ends,
and "beep.wav", the tick of the shutdown countdown. Run it again after changing a sound:
python3 tools/make_sounds.py
"""
import math
import os
import struct
import wave

RATE = 22050
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "sounds")


def tone(frequency, seconds, decay, partials=((1.0, 1.0),)):
    """A struck tone: partials (frequency ratio, level) under an exponential decay, with a short
    attack so that it does not click."""
    samples = []
    for i in range(int(RATE * seconds)):
        t = i / RATE
        envelope = min(1.0, t / 0.005) * math.exp(-decay * t)
        value = sum(level * math.sin(2 * math.pi * frequency * ratio * t) for ratio, level in partials)
        samples.append(envelope * value / sum(level for _, level in partials))
    return samples


def sequence(*parts, gap=0.0):
    samples = []
    for part in parts:
        samples += part + [0.0] * int(RATE * gap)
    return samples


def write(name, samples, volume=0.6):
    os.makedirs(ROOT, exist_ok=True)
    path = os.path.join(ROOT, name)
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s * volume)) * 32767)) for s in samples)
    with wave.open(path + ".tmp", "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)
    os.replace(path + ".tmp", path)


def main():
    soft = ((1.0, 1.0), (2.0, 0.25))
    write("chatpublic.wav", sequence(tone(880.0, 0.16, 14.0, soft), tone(660.0, 0.28, 10.0, soft)))
    write("chatprivate.wav", sequence(tone(659.3, 0.14, 14.0, soft), tone(987.8, 0.30, 9.0, soft)))
    bell = ((1.0, 1.0), (2.76, 0.5), (5.4, 0.25), (8.93, 0.12))
    write("bell.wav", tone(1046.5, 0.9, 5.0, bell))
    write("downloadcompleted.wav", sequence(tone(523.3, 0.12, 12.0, soft), tone(659.3, 0.12, 12.0, soft),
                                            tone(784.0, 0.32, 8.0, soft)))
    write("beep.wav", tone(1000.0, 0.12, 20.0))


if __name__ == "__main__":
    main()
