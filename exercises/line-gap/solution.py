"""Reference solution of the exercise line-gap, in Python: two line sensors just ahead,
one a little to each side; bend towards the one that sees the line, straight on when both
or neither do (which also crosses the gap), stop when the line has been gone 2.5 seconds.

    python3 exercises/line-gap/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

from orvex import Simulator

with Simulator() as sim:
    tracer = sim.add_robot(type=0)
    left = tracer.add_line_sensor(distance=0.15, angle=20.0)
    right = tracer.add_line_sensor(distance=0.15, angle=-20.0)
    seen = sim.time()
    while True:
        reading = tracer.poll()
        now = sim.time()
        if reading[left] or reading[right]:
            seen = now
        if now - seen > 2.5:
            break
        if reading[left] and not reading[right]:
            tracer.drive(0.12, 30.0)
        elif reading[right] and not reading[left]:
            tracer.drive(0.12, -30.0)
        else:
            tracer.drive(0.15, 0.0)
    tracer.drive(0.0, 0.0)
    print(f"line-gap: the line ended at ({reading.x:.2f}, {reading.y:.2f})")
