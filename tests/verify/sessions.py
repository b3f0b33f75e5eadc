#!/usr/bin/env python3
"""Input scripts (--input) of whole sessions for the verifier's tests: python3 sessions.py NAME.

  two_players   both players take turns to the end, each name typed in the name entry
  bomber        one player defends well into the bomber levels, pauses twice, then leaves with Esc
  names         two one-player games, each to its bow-out and a name entry
  challenge_a   a quick menu choice, dense shots (the plane's band of the sky too), then bow-out
  challenge_b   a long wait on the front-end screens, shots above the cities only, a pause
All run at --frame-ms 25 (challenge_b at 20: other frame times).
"""
import sys

ONE_PLAYER_Y = 218
TWO_PLAYERS_Y = 238
CITIES = [116, 216, 316, 416, 516]


class Script:
    def __init__(self):
        self.lines = []

    def at(self, frame, what):
        self.lines.append((frame, len(self.lines), what))
        return self

    def move_to(self, frame, x, y):
        self.at(frame, "mouse move -2000 -2000")
        return self.at(frame, f"mouse move {x} {y}")

    def click(self, frame, button="left"):
        self.at(frame, f"mouse down {button}")
        return self.at(frame + 1, f"mouse up {button}")

    def key(self, frame, name):
        self.at(frame, f"key down {name}")
        return self.at(frame + 1, f"key up {name}")

    def choose(self, frame, y):
        """From the logo screen to the main menu, then the line at y: the game starts at frame + 3."""
        self.click(frame)
        self.move_to(frame + 2, 320, y)
        return self.click(frame + 3)

    def shots(self, start, end, every, points, buttons=("left", "right")):
        """A shot every `every` frames, from the bases in turn, cycling through the points."""
        n = 0
        for frame in range(start, end, every):
            x, y = points[n % len(points)]
            self.move_to(frame, x, y)
            self.click(frame, buttons[n % len(buttons)])
            n += 1
        return self

    def typing(self, start, end, every, letter):
        """A letter typed now and then: nothing in play, a name in the name entry."""
        for frame in range(start, end, every):
            self.key(frame, letter)
        return self

    def text(self):
        return "".join(f"{f} {w}\n" for f, _, w in sorted(self.lines))


def above_cities(heights):
    return [(x, y) for y in heights for x in CITIES]


# The sessions run at --frame-ms 25: 40 frames a second.
def two_players():
    s = Script().choose(2, TWO_PLAYERS_Y)
    s.shots(70, 2500, 8, above_cities([300, 260, 320]))
    s.shots(2500, 14000, 30, [(320, 20), (100, 30), (540, 25)], buttons=("left",))
    return s.typing(2500, 14000, 37, "K")


def bomber():
    s = Script().choose(2, ONE_PLAYER_Y)
    s.shots(70, 5000, 5, above_cities([300, 250, 340, 200]) + [(320, 120), (200, 90), (440, 150)])
    s.key(1500, "PAUSE").key(1560, "PAUSE")
    s.key(3500, "P").key(3530, "P")
    return s.key(5000, "ESCAPE")


def names():
    s = Script().choose(2, ONE_PLAYER_Y)
    s.shots(70, 1200, 10, above_cities([300, 260]))
    s.shots(1200, 4000, 30, [(320, 20)], buttons=("left",))
    s.typing(1200, 4000, 23, "M")
    s.choose(4500, ONE_PLAYER_Y)
    s.shots(4570, 5500, 12, above_cities([280]))
    s.shots(5500, 11000, 30, [(320, 20)], buttons=("left",))
    return s.typing(5500, 11000, 23, "N")


def challenge_a():
    s = Script().choose(2, ONE_PLAYER_Y)
    band = [(x, y) for y in (40, 90, 140, 190) for x in (140, 320, 500)]
    s.shots(70, 7000, 4, above_cities([300, 250]) + band)
    return s.shots(7000, 12000, 30, [(320, 20)], buttons=("left",))


def challenge_b():
    s = Script().choose(700, ONE_PLAYER_Y)
    s.shots(770, 9000, 4, above_cities([310, 270, 330, 290]))
    s.key(2500, "PAUSE").key(2560, "PAUSE")
    return s.shots(9000, 14000, 30, [(320, 20)], buttons=("left",))


SESSIONS = {f.__name__: f for f in (two_players, bomber, names, challenge_a, challenge_b)}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in SESSIONS:
        sys.exit("usage: sessions.py " + "|".join(SESSIONS))
    sys.stdout.write(SESSIONS[sys.argv[1]]().text())
