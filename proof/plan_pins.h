#pragma once

#include <span>

#include "hosts/hosts_lines.h"
#include "proof/address_choice.h"
#include "proof/pin_addresses.h"

namespace hostwick {

// What each address line of `list` writes for each of its names, from `results` (one per name
// of `list`, its candidates first the list's own addresses). A name with a verified candidate
// is written on its chosen address and, when it has one, on its address of the other family,
// each on one of the lines that give the name, the first that already gives that address, else
// the first of its family, else the first left; every other line that gives the name loses it.
// A name with no verified candidate whose proof never came to some of its candidates is written
// on the current block's addresses, when the block gave it any (none that met a foreign
// certificate here). Otherwise it keeps only the lines whose address was probed and met no
// foreign certificate (MetForeignCertificate): a server that showed another name's or an
// untrusted certificate is never pinned, and an address never probed is never written.
// Linear in the number of lines of `list`.
Pins PlanPins(const HostsLines& list, std::span<const NameResult> results);

}  // namespace hostwick
