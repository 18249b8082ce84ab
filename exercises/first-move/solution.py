"""Reference solution of the exercise first-move, in Python: everything by the clock.

    python3 exercises/first-move/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

from orvex import Robot, Simulator


def drive_for(sim: Simulator, robot: Robot, forward: float, turn: float, seconds: float) -> None:
    """Drives with the given speeds until `seconds` of simulated time have passed."""
    robot.drive(forward, turn)
    end = sim.time() + seconds
    while sim.time() < end:
        pass


with Simulator() as sim:
    rover = sim.add_robot(type=0)
    drive_for(sim, rover, 0.2, 0.0, 5.0)  # one unit
    drive_for(sim, rover, 0.0, 30.0, 3.0)  # a quarter turn to the left
    drive_for(sim, rover, 0.2, 0.0, 2.5)  # half a unit
    rover.drive(0.0, 0.0)
    here = rover.poll()
    print(f"first-move: stopped at ({here.x:.2f}, {here.y:.2f})")
