"""Reference solution of the exercise relay, in Python: the first runner drives until its
proximity sensor sees the second runner ahead, and hands over the baton with a signal
(creator 7, code 1, reach 0.36: 0.6 units); the second runner waits for that signal, turns
to face up and runs until y is 1.4.

    python3 exercises/relay/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

from orvex import Simulator

ROBOT = 1  # the bit of a proximity reading that means "a robot in the sector"

with Simulator() as sim:
    first = sim.add_robot(type=0)
    second = sim.add_robot(type=1)
    ahead = first.add_proximity_sensor(range=0.4, sector=4)

    first.drive(0.15, 0.0)
    while not first.poll()[ahead] & ROBOT:
        pass
    first.drive(0.0, 0.0)
    first.signal(code=1, reach=0.36, creator=7, color=(0.0, 1.0, 1.0))
    print(f"relay: baton handed over at x = {first.last_reading.x:.2f}")

    while not any(e.creator == 7 and e.code == 1 for e in second.events()):
        pass
    while True:
        diff = (90.0 - second.poll().heading + 180.0) % 360.0 - 180.0
        if abs(diff) < 1.0:
            break
        second.drive(0.0, 30.0 if diff > 0 else -30.0)
    second.drive(0.15, 0.0)
    while second.poll().y <= 1.4:
        pass
    second.drive(0.0, 0.0)
    print("relay: the second runner is at the finish")
