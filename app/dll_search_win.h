#pragma once

namespace hostwick {

// Makes Windows look for every DLL this process loads from now on in the system folder only,
// never in the program's own folder, the working folder or PATH, which a standard user can write
// to. Where the system lacks SetDefaultDllDirectories (Windows 7 without KB2533623) it takes the
// working folder out of the search and has the delay-loaded DLLs loaded by their full path in the
// system folder instead. Throws Failure when the search cannot be restricted.
void RestrictDllSearchToSystemFolder();

}  // namespace hostwick
