"""Checks the score file "score.vq" that a run of the game left, byte by byte.

  check_score_file.py FILE DATE[,DATE] NAME:TYPE...

The file is exactly ten entries of 515 bytes: the name as a length byte and
255 characters, the date likewise, the score in two bytes (low byte first)
and the ship type in one. A run that began without a score file and played
games with the named players leaves, best first, only entries of those
players (each with its ship type, one of the DATEs and a score above 0),
then entries that are all zero. Prints the entries found.
"""
import sys

ENTRY = 515
RANKS = 10


def main():
    path, dates, players = sys.argv[1], sys.argv[2].split(","), dict(p.split(":") for p in sys.argv[3:])
    with open(path, "rb") as file:
        data = file.read()
    if len(data) != ENTRY * RANKS:
        sys.exit(f"{path}: {len(data)} bytes, not {ENTRY * RANKS}")
    scores = []
    empty_above = False
    for rank in range(1, RANKS + 1):
        entry = data[ENTRY * (rank - 1):ENTRY * rank]
        name = entry[1:1 + entry[0]].decode("latin-1")
        when = entry[257:257 + entry[256]].decode("latin-1")
        score = entry[512] | entry[513] << 8
        ship_type = entry[514]
        if not name:
            if any(entry):
                sys.exit(f"{path}: rank {rank} has no name but is not empty")
            empty_above = True
            continue
        print(f"rank {rank}: {name} : {score} LE {when} SUR RED {ship_type}")
        if empty_above:
            sys.exit(f"{path}: rank {rank} follows an empty entry")
        if players.get(name) != str(ship_type):
            sys.exit(f"{path}: rank {rank} is {name} with ship type {ship_type}")
        if when not in dates or any(entry[257 + len(when):512]):
            sys.exit(f"{path}: rank {rank} is dated {when!r}, not {' or '.join(dates)}")
        if score == 0 or (scores and score > scores[-1]):
            sys.exit(f"{path}: rank {rank} has the score {score} after {scores}")
        scores.append(score)


if __name__ == "__main__":
    main()
