"""Reference solution of the exercise avoid, in Python: the runner keeps to a lane (y = 0
or y = 0.35), steering to it by its heading, and changes lanes whenever its infra-red ray
sees something ahead; for 0.6 units after a change it does not look again.

    python3 exercises/avoid/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

from orvex import Simulator

with Simulator() as sim:
    runner = sim.add_robot(type=0)
    sim.add_robot(type=1)  # the parked robots: created, never moved
    sim.add_robot(type=2)
    front = runner.add_ir(range=0.7, angle=0.0)
    lane = 0.0
    changed_at = -9.0
    reading = runner.poll()
    while reading.x < 1.9:
        reading = runner.poll()
        if reading[front] and reading.x - changed_at > 0.6:
            lane = 0.35 if lane < 0.15 else 0.0
            changed_at = reading.x
            print(f"avoid: something ahead at x = {reading.x:.2f}")
        want = max(-45.0, min(45.0, 150.0 * (lane - reading.y)))
        diff = (want - reading.heading + 180.0) % 360.0 - 180.0
        runner.drive(0.15, 3.0 * diff)
    runner.drive(0.0, 0.0)
