"""Reference solution of the exercise follow, in Python: the leader drives its route leg by
leg and calls every quarter second (creator 5, code 1, reach 16.0: 4 units); the follower
steers towards the direction of the newest call it heard and stops within 0.45 of where
the call came from.

    python3 exercises/follow/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

import math

from orvex import Simulator

LEGS = [  # heading, and whether the leg is done at a pose
    (0.0, lambda r: r.x > 0.5),
    (90.0, lambda r: r.y > 1.0),
    (180.0, lambda r: r.x < -1.0),
]

with Simulator() as sim:
    leader = sim.add_robot(type=0)
    follower = sim.add_robot(type=1)
    leg, facing, close, called = 0, True, False, -1.0
    while not (leg == len(LEGS) and close):
        now = sim.time()
        here = leader.poll()
        if leg < len(LEGS):
            heading, done = LEGS[leg]
            if facing:
                diff = (heading - here.heading + 180.0) % 360.0 - 180.0
                if abs(diff) < 1.0:
                    facing = False
                    leader.drive(0.15, 0.0)
                else:
                    leader.drive(0.0, 2.0 * max(-20.0, min(20.0, diff)))
            elif done(here):
                leader.drive(0.0, 0.0)
                leg, facing = leg + 1, True
        if now - called >= 0.25:
            leader.signal(code=1, reach=16.0, creator=5, color=(1.0, 1.0, 0.0))
            called = now

        calls = [event for event in follower.events() if event.creator == 5]
        me = follower.poll()
        if calls:
            call = calls[-1]  # the newest
            close = math.hypot(call.x - me.x, call.y - me.y) < math.sqrt(0.2)
            direction = call.direction - 360 if call.direction > 180 else call.direction
            if close:
                follower.drive(0.0, 0.0)
            else:
                follower.drive(0.2, 1.5 * direction)
    leader.drive(0.0, 0.0)
    follower.drive(0.0, 0.0)
    print(f"follow: the follower is with the leader at ({me.x:.2f}, {me.y:.2f})")
