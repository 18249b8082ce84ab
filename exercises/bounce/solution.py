"""Reference solution of the exercise bounce, in Python: drive until the infra-red ray
meets a wall, turn half round by the clock, and drive to the other wall.

    python3 exercises/bounce/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

from orvex import Simulator

with Simulator() as sim:
    ball = sim.add_robot(type=0)
    front = ball.add_ir(range=0.3, angle=0.0)
    for trip in range(2):
        ball.drive(0.15, 0.0)
        while not ball.poll()[front]:
            pass
        ball.drive(0.0, 0.0)
        print(f"bounce: a wall ahead at x = {ball.last_reading.x:.2f}")
        if trip == 0:
            ball.drive(0.0, 30.0)  # half round: 180 degrees take 6 seconds
            end = sim.time() + 6.0
            while sim.time() < end:
                pass
            ball.drive(0.0, 0.0)
