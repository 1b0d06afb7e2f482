"""Files and settings a standard user could have planted: a DLL or commands beside a
downloaded copy, PATH and PATHEXT in the user's environment, a program holding the lock's
names; and a second start while the window is open, or just after it closed."""

import shutil
import subprocess
import time

from checks import (CaseFailed, check, check_flush_launched, check_hosts, environment_of, log,
                    read_launch_log)
from driver_steps import close_and_expect_exit_zero, run_command, run_update
from facts import (CLEANED, FLUSH_COMMAND, LIST, SUCCESS_LINE, SYSTEM_FOLDER, appended,
                   windows_path)


def plant_bat(folder, marker):
    """An ipconfig.bat in `folder` that leaves `marker` behind should it ever run."""
    (folder / "ipconfig.bat").write_bytes(b"@echo ran>" + windows_path(marker).encode() + b"\r\n")


def case_planted_dll(sandbox):
    """A winhttp.dll beside a downloaded copy of the program, which is also its working
    folder, is not loaded, though Wine is told to prefer a native winhttp.dll, as Windows
    does; the update succeeds with the system's."""
    folder, exe = sandbox.downloads_folder()
    shutil.copyfile(sandbox.planted_dll, folder / "winhttp.dll")
    sandbox.override_dlls("winhttp=n,b")
    sandbox.serve(LIST)
    sandbox.start_hostwick(exe, cwd=folder)
    run_update(sandbox, appended(sandbox.read_hosts()), CLEANED)
    check(sandbox.loads() == [], "the planted winhttp.dll was loaded: %s" % sandbox.loads())
    close_and_expect_exit_zero(sandbox)


def case_planted_commands(sandbox):
    """An ipconfig.exe and an ipconfig.bat in the working folder do not run in place of
    system32's ipconfig.exe: the recording stand-in for system32's ipconfig.exe shows that the
    system's one ran, and only it."""
    folder, exe = sandbox.downloads_folder()
    shutil.copyfile(sandbox.recorder_exe, folder / "ipconfig.exe")
    planted_bat_marker = sandbox.work / "planted-bat-ran"
    plant_bat(folder, planted_bat_marker)
    sandbox.serve(LIST)
    sandbox.start_hostwick(exe, cwd=folder)
    run_update(sandbox, appended(sandbox.read_hosts()), CLEANED)
    sandbox.wait_for_launches(1)
    # Once everything but the program has ended, a second start of a planted copy has shown.
    sandbox.wait_until_settled(keep={"hostwick.exe"})
    launches = sandbox.launches()
    check(len(launches) == 1 and launches[0]["exe"].lower() == SYSTEM_FOLDER.lower() +
          "\\ipconfig.exe", "expected one start of system32's ipconfig.exe, saw %s" % launches)
    check(launches[0]["command_line"] == FLUSH_COMMAND,
          "ipconfig's command line: %r" % launches[0]["command_line"])
    check(not planted_bat_marker.exists(), "the planted ipconfig.bat ran")
    close_and_expect_exit_zero(sandbox)


def case_user_environment(sandbox):
    """PATH and PATHEXT that any program of the user can set in HKCU\\Environment do not choose
    the flush's program: an ipconfig.bat in the user's PATH never runs, and the flush still
    starts system32's ipconfig.exe, minimised, in the system folder, with an environment that
    holds nothing of the user's. Wine's own cmd.exe is in place, so a flush run through cmd
    would find that .bat as Windows' cmd does."""
    evil = sandbox.prefix / "drive_c" / "evil"
    evil.mkdir()
    bat_marker = sandbox.work / "user-path-bat-ran"
    plant_bat(evil, bat_marker)
    for name, value in (("PATH", "C:\\evil"), ("PATHEXT", ".BAT")):
        sandbox.set_registry("HKCU\\Environment", name, "REG_SZ", value)
    # A program started now gets the user's variables, as Windows builds a new logon's
    # environment from HKCU\Environment: the stand-in, started as the program is, shows it.
    seen_log = sandbox.work / "environment-seen.log"
    subprocess.run(["wine", str(sandbox.recorder_exe)], check=True, timeout=60,
                   env={**sandbox.env, "HOSTWICK_RECORD_LAUNCH_LOG": windows_path(seen_log)},
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = environment_of(read_launch_log(seen_log)[0])
    check(seen.get("PATHEXT") == ".BAT" and seen.get("PATH", "").endswith(";C:\\evil"),
          "the user's variables did not reach a new process: PATH %r, PATHEXT %r"
          % (seen.get("PATH"), seen.get("PATHEXT")))
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    run_update(sandbox, appended(sandbox.read_hosts()), CLEANED)
    sandbox.wait_for_launches(1)
    sandbox.wait_until_settled(keep={"hostwick.exe"})
    check(not bat_marker.exists(), "the ipconfig.bat in the user's PATH ran")
    launches = sandbox.launches()
    check_flush_launched(launches)
    check(len(launches) == 1, "more than the flush was started: %s" % launches)
    check("evil" not in launches[0].get("environment", "").lower(),
          "the flush's environment holds the user's PATH: %r" % launches[0]["environment"])
    close_and_expect_exit_zero(sandbox)


def case_lock_squatter(sandbox):
    """A program of the user that holds the lock's former name, Local\\Hostwick.Form1, and the
    like wherever a standard user can make them, stops neither /update nor the window's update.
    (Under Wine such a program could also make the real lock file, as every program there has
    an administrator's rights to files; on Windows that folder is closed to it.)"""
    before = sandbox.read_hosts()
    output = sandbox.work / "squatter.out"
    with open(output, "wb") as out:
        squatter = subprocess.Popen(["wine", str(sandbox.driver_exe), "squat", "hold:90000"],
                                    env=sandbox.env, cwd=sandbox.work, stdout=out,
                                    stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        while b'"step":"squat"' not in output.read_bytes():
            check(squatter.poll() is None, "the squatter ended: %r" % output.read_bytes())
            check(time.monotonic() < deadline, "the squatter took nothing within 30 s")
            time.sleep(0.05)
        log("  squatter: " + output.read_text("utf-8", "replace").strip())
        check(b'"ok":true' in output.read_bytes(), "the squatter failed: %r" % output.read_bytes())
        sandbox.serve(LIST)
        run_command(sandbox, "/update", 0, SUCCESS_LINE)
        check_hosts(sandbox, appended(before), "after /update beside the squatter")
        sandbox.hosts_path.write_bytes(before)
        sandbox.start_hostwick()
        run_update(sandbox, appended(before), CLEANED, requests=2)
        close_and_expect_exit_zero(sandbox)
        check(squatter.poll() is None, "the squatter did not hold on to the end")
    finally:
        squatter.kill()
        squatter.wait()


def case_second_start(sandbox):
    """A second start while the window is open brings that window forward, restored, and
    ends at once; the first keeps running."""
    sandbox.start_hostwick()
    sandbox.drive("find", "minimize")
    second = sandbox.start_program()
    try:
        code = second.wait(timeout=30)
    except subprocess.TimeoutExpired:
        second.kill()
        second.wait()
        raise CaseFailed("the second Hostwick.exe did not end within 30 s")
    check(code == 0, "the second Hostwick.exe exited with %d" % code)
    steps = sandbox.drive("find", "front", "alive:500")
    check(not steps["front"]["iconic"], "the running window stayed minimised: %s" % steps)
    check(steps["front"]["foreground"], "the running window is not in front: %s" % steps)
    check(steps["alive"]["process"], "the first Hostwick.exe ended")
    close_and_expect_exit_zero(sandbox)


def case_start_after_close(sandbox):
    """A start while a Hostwick that is ending still holds the lock, without a window (under
    Wine a process can live on for seconds after its window has gone), waits for the lock and
    opens a window of its own, without a report; the lock goes 1.5 s after the start."""
    sandbox.drive("hold-lock:1500")
    steps = sandbox.drive("find", "alive:0", "read", "close")
    check(steps["alive"]["window"] and steps["alive"]["process"],
          "the start shows no window: %s" % steps["alive"])
    check(steps["read"]["tip"] == "", "tip: %r" % steps["read"]["tip"])


CASES = {
    "planted-dll": case_planted_dll,
    "planted-commands": case_planted_commands,
    "user-environment": case_user_environment,
    "lock-squatter": case_lock_squatter,
    "second-start": case_second_start,
    "start-after-close": case_start_after_close,
}
