"""Reference solution of the exercise sniff, in Python: three proximity sensors (ahead,
front left, front right) steer the robot at the items; with none ahead it turns on the
spot. Items collected arrive as events with creator 1.

    python3 exercises/sniff/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

from orvex import Simulator

ITEM = 4  # the bit of a proximity reading that means "an item in the sector"

with Simulator() as sim:
    dog = sim.add_robot(type=0)
    ahead = dog.add_proximity_sensor(range=3.0, sector=4)
    left = dog.add_proximity_sensor(range=3.0, sector=1)
    right = dog.add_proximity_sensor(range=3.0, sector=0)
    found = 0
    while found < 3:
        reading = dog.poll()
        for event in dog.events():
            if event.creator == 1:
                found += 1
                print(f"sniff: found item {found}")
        if not reading[ahead] & ITEM:
            dog.drive(0.0, 40.0)
        elif reading[left] & ITEM:
            dog.drive(0.15, 30.0)
        elif reading[right] & ITEM:
            dog.drive(0.15, -30.0)
        else:
            dog.drive(0.15, 0.0)
    dog.drive(0.0, 0.0)
