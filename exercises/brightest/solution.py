"""Reference solution of the exercise brightest, in Python: drive along the row with a
light sensor at the robot's centre, note where each lit stretch begins and ends, keep the
middle of the longest, and at the end of the row drive backwards to it.

    python3 exercises/brightest/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

from orvex import Simulator

with Simulator() as sim:
    moth = sim.add_robot(type=0)
    eye = moth.add_light_sensor(distance=0.0, angle=0.0)
    best = 0.0
    best_middle = 0.0
    was_lit = False
    enter = 0.0
    moth.drive(0.15, 0.0)
    x = moth.poll().x
    while x < 1.8:
        reading = moth.poll()
        x = reading.x
        lit = bool(reading[eye])
        if lit and not was_lit:
            enter = x
        elif was_lit and not lit:
            print(f"brightest: a lamp lights {x - enter:.2f}")
            if x - enter > best:
                best, best_middle = x - enter, (x + enter) / 2.0
        was_lit = lit
    print(f"brightest: back to x = {best_middle:.2f}")
    moth.drive(-0.15, 0.0)
    while moth.poll().x > best_middle:
        pass
    moth.drive(0.0, 0.0)
