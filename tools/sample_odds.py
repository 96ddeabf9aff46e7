#!/usr/bin/env python3
"""Prints the odds that the samples of a further source's stretches catch a forger, as the README
and src/KTrafficSourceCheck.h state them.

A stretch of L bytes gets one sample of up to S = 8,192 bytes that starts at a byte drawn evenly
among the stretch's L bytes and the S - 1 before it (KTrafficSourceCheck::close). A run of k
forged bytes lies in the sample for S + k - 1 of the L + S - 1 draws, so one such stretch is caught
with p = (S + k - 1) / (L + S - 1), and n of them escape with (1 - p)^n. The stretches a forger
sends are closed once they hold W = 256 KiB, by the block that reaches W; a block carries at most
65,535 bytes (a 16-bit length), so L runs from W to W + 65,534. Once one forger is caught, every
further source's bytes are fetched again from the computer the download was asked of: several
forgers of one download escape only if no stretch of any of them is caught, so n counts the
stretches of all of them together.

  python3 tools/sample_odds.py
"""
import math

SAMPLE = 8192
WINDOW = 256 * 1024
LONGEST = WINDOW - 1 + 65535


def caught(forged, length):
    """The chance that the sample of a stretch of `length` bytes reads one of `forged` forged bytes in a row."""
    return (SAMPLE + forged - 1) / (length + SAMPLE - 1)


def stretches(forged, length, chance):
    """The fewest stretches after which the forger is caught with at least that chance."""
    return math.ceil(math.log(1 - chance) / math.log(1 - caught(forged, length)))


if __name__ == "__main__":
    for length in (WINDOW, LONGEST):
        print(f"stretch of {length:,} bytes: one byte read 1 in {1 / caught(1, length):.1f}")
    for forged, what in ((1, "one forged byte"), (SAMPLE, "one forged 8 KiB block"), (64, "64 forged bytes")):
        for chance in (0.5, 0.99):
            shortest, longest = (stretches(forged, length, chance) for length in (WINDOW, LONGEST))
            print(f"{what} in every stretch, caught with {chance:.0%}: within {shortest} to {longest} stretches"
                  f" ({shortest * WINDOW / 2**20:.1f} to {longest * LONGEST / 2**20:.1f} MiB)")
