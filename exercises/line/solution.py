"""Reference solution of the exercise line, in Python: find the line straight ahead
(turning away from walls), then follow its edge: over the line bend right, beside it bend
left. It stops a second before the minute is up.

    python3 exercises/line/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

from orvex import Simulator

with Simulator() as sim:
    tracer = sim.add_robot(type=0)
    floor = tracer.add_line_sensor(distance=0.15, angle=0.0)
    front = tracer.add_ir(range=0.3, angle=0.0)
    end = sim.time() + 59.0
    while sim.time() < end:  # look for the line
        reading = tracer.poll()
        if reading[floor]:
            break
        if reading[front] or reading.collision:
            tracer.drive(0.0, 60.0)
        else:
            tracer.drive(0.2, 0.0)
    on_line = looks = 0
    while sim.time() < end:  # follow its edge
        reading = tracer.poll()
        looks += 1
        if reading[floor]:
            on_line += 1
            tracer.drive(0.12, -70.0)
        else:
            tracer.drive(0.12, 70.0)
    tracer.drive(0.0, 0.0)
    print(f"line: over the line in {on_line} of {looks} looks")
