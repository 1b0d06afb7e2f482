#pragma once

// Ids of the resources compiled into Hostwick.exe, shared by the resource script and the code.

// The program's and the window's icon.
#define IDI_HOSTWICK 1
