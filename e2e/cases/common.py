"""What the case modules share: turning a table's rows into cases."""

import functools


def table_cases(function, table):
    """One case per row of `table` (name -> row), each `function(sandbox, row)`."""
    return {name: functools.partial(function, row=row) for name, row in table.items()}
