"""Reference solution of the exercise wall-follow, in Python: find the block, turn until
it is on the left, and keep it there with three infra-red rays.

    python3 exercises/wall-follow/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

from orvex import Simulator

with Simulator() as sim:
    crab = sim.add_robot(type=0)
    front = crab.add_ir(range=0.3, angle=0.0)
    half = crab.add_ir(range=0.35, angle=45.0)
    left = crab.add_ir(range=0.35, angle=90.0)

    crab.drive(0.15, 0.0)  # find the block
    while not crab.poll()[front]:
        pass
    crab.drive(0.0, -40.0)  # turn right until nothing is ahead or half left
    while True:
        seen = crab.poll()
        if not (seen[front] or seen[half]):
            break
    print("wall-follow: the block is on the left")

    while sim.time() < 115.0:
        seen = crab.poll()
        if seen[front]:
            crab.drive(0.0, -40.0)  # a wall ahead: turn right on the spot
        elif seen[half]:
            crab.drive(0.12, -25.0)  # too close: bend away
        elif seen[left]:
            crab.drive(0.15, 0.0)  # just right: straight on
        else:
            crab.drive(0.12, 45.0)  # the wall is gone: bend towards it
    crab.drive(0.0, 0.0)
