"""Reference solution of the exercise sweep, in Python: each sweeper drives three rows of
its own half, stopping 0.4 short of the middle line; the right sweeper's route is the
mirror image of the left one's (x times -1, heading h as 180 - h). One loop drives both.

    python3 exercises/sweep/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

from orvex import Reading, Robot, Simulator

# The left sweeper's route: the heading of each leg and when it is done (x, y).
ROUTE = [
    (0.0, lambda x, y: x > -0.4),
    (270.0, lambda x, y: y < 0.0),
    (180.0, lambda x, y: x < -2.0),
    (270.0, lambda x, y: y < -1.0),
    (0.0, lambda x, y: x > -0.4),
]


class Sweeper:
    def __init__(self, robot: Robot, mirror: float) -> None:
        self.robot = robot
        self.mirror = mirror  # 1 for the left half, -1 for the right
        self.leg = 0
        self.facing = True

    @property
    def done(self) -> bool:
        return self.leg == len(ROUTE)

    def step(self) -> None:
        here: Reading = self.robot.poll()
        heading, finished = ROUTE[self.leg]
        if self.mirror < 0:
            heading = 180.0 - heading
        if self.facing:
            diff = (heading - here.heading + 180.0) % 360.0 - 180.0
            if abs(diff) < 1.0:
                self.facing = False
                self.robot.drive(0.2, 0.0)
            else:
                self.robot.drive(0.0, 2.0 * max(-20.0, min(20.0, diff)))
        elif finished(self.mirror * here.x, here.y):
            self.robot.drive(0.0, 0.0)
            self.leg += 1
            self.facing = True


with Simulator() as sim:
    sweepers = [Sweeper(sim.add_robot(type=0), 1.0), Sweeper(sim.add_robot(type=1), -1.0)]
    while not all(s.done for s in sweepers):
        for sweeper in sweepers:
            if not sweeper.done:
                sweeper.step()
    print("sweep: both halves are swept")
