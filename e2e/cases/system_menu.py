"""The window's system menu: restoring the backup and removing the block, greyed until there
is something to restore or remove, from the keyboard and as WM_SYSCOMMAND; sent with nothing to
act on, each says so without a report."""

from checks import check, check_backup, check_hosts, expect_flushes
from driver_steps import close_and_expect_exit_zero, menu, run_update, system_command
from facts import (CLEANED, LIST, REMOVE_KEYS, REMOVE_MENU_ID, REMOVED_MESSAGE, RESTORE_KEYS,
                   RESTORE_MENU_ID, RESTORED_MESSAGE, TEXT, appended)


def case_system_menu(sandbox):
    """The two items are greyed until there is a backup and a block; each restores or removes,
    from the keyboard and through WM_SYSCOMMAND, with its text in tip."""
    original = sandbox.read_hosts()
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    # No backup and no block: Return on either item does nothing at all.
    check(menu(sandbox, RESTORE_KEYS) == "", "the greyed restore item ran")
    check(menu(sandbox, REMOVE_KEYS) == "", "the greyed remove item ran")
    check_hosts(sandbox, original, "after the greyed items")
    check(sandbox.read_backup() is None, "a backup appeared")

    updated = appended(original)
    run_update(sandbox, updated, CLEANED)
    check_backup(sandbox, original, "after the button's update")

    # Through WM_SYSCOMMAND: the block goes, then the backup brings it back; each time the
    # file before is kept as the backup.
    for command, tip, now, backup, item in (
            (REMOVE_MENU_ID, REMOVED_MESSAGE, original, updated, "remove"),
            (RESTORE_MENU_ID, RESTORED_MESSAGE, updated, original, "restore")):
        steps = system_command(sandbox, command, "read")
        check(steps["read"]["tip"] == tip, "tip after %s: %r" % (item, steps["read"]["tip"]))
        check_hosts(sandbox, now, "after the %s item" % item)
        check_backup(sandbox, backup, "after the %s item" % item)

    # From the keyboard: the block goes, then comes back.
    check(menu(sandbox, REMOVE_KEYS) == REMOVED_MESSAGE, "the remove item did not run")
    check_hosts(sandbox, original, "after the remove item from the keyboard")
    check(menu(sandbox, RESTORE_KEYS) == RESTORED_MESSAGE, "the restore item did not run")
    check_hosts(sandbox, updated, "after the restore item from the keyboard")
    expect_flushes(sandbox, 5)
    close_and_expect_exit_zero(sandbox)


def case_system_menu_nothing_to_do(sandbox):
    """Restore through WM_SYSCOMMAND without a backup (the item is greyed, but a program can
    send it): no report, the label says there is nothing to restore, the window stays and ends
    with 0."""
    before = sandbox.read_hosts()
    sandbox.start_hostwick()
    steps = system_command(sandbox, RESTORE_MENU_ID, "read", "alive:0")
    check(steps["read"]["tip"] == TEXT["kNothingToRestoreMessage"], "tip: %r" % steps["read"]["tip"])
    check(steps["alive"]["window"], "the window went")
    check_hosts(sandbox, before, "after the restore without a backup")
    check(sandbox.read_backup() is None, "a backup appeared")
    expect_flushes(sandbox, 0)
    close_and_expect_exit_zero(sandbox)


CASES = {
    "system-menu": case_system_menu,
    "system-menu-nothing-to-do": case_system_menu_nothing_to_do,
}
