"""Reference solution of the exercise meet, in Python: the caller stands still and calls
(creator 5, code 1, reaching every robot); the seeker turns towards the direction of each
call it hears and drives until it is close to where the call came from.

    python3 exercises/meet/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

import math

from orvex import Simulator

with Simulator() as sim:
    seeker = sim.add_robot(type=0)
    caller = sim.add_robot(type=1)
    met = False
    while not met:
        caller.signal(code=1, reach=-1.0, creator=5, color=(1.0, 1.0, 0.0))
        calls = [event for event in seeker.events() if event.creator == 5]
        here = seeker.poll()
        if calls:
            call = calls[-1]  # the newest
            if math.hypot(call.x - here.x, call.y - here.y) < 0.4:
                met = True
            elif call.direction < 5 or call.direction > 355:
                seeker.drive(0.2, 0.0)
            elif call.direction < 180:
                seeker.drive(0.0, 60.0)
            else:
                seeker.drive(0.0, -60.0)
        end = sim.time() + 0.1
        while sim.time() < end:
            pass
    seeker.drive(0.0, 0.0)
    print("meet: the seeker has found the caller")
