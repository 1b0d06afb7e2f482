#include <windows.h>

#include <netlistmgr.h>

#include <optional>

#include "platform/scoped_com_win.h"
#include "platform/win32_platform.h"

namespace hostwick {

std::optional<Text> CurrentNetworkName() noexcept {
  try {
    const ScopedComInitializer com;
    if (!com.Usable()) return std::nullopt;
    ScopedComPtr<INetworkListManager> manager;
    if (FAILED(::CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL,
                                  IID_INetworkListManager, manager.Receive()))) {
      return std::nullopt;
    }
    ScopedComPtr<IEnumNetworks> networks;
    if (FAILED(manager->GetNetworks(NLM_ENUM_NETWORK_CONNECTED, networks.ReceiveTyped())) ||
        networks.Get() == nullptr) {
      return std::nullopt;
    }
    Text names;
    // A computer is seldom on more than two networks at once; a few bound the loop.
    for (int i = 0; i < 8; ++i) {
      ScopedComPtr<INetwork> network;
      ULONG fetched = 0;
      if (networks->Next(1, network.ReceiveTyped(), &fetched) != S_OK || fetched != 1) break;
      ScopedBstr name;
      if (FAILED(network->GetName(name.Receive()))) continue;
      const Text text = name.ToText();
      if (text.empty()) continue;
      if (!names.empty()) names += L"、";
      names += text;
    }
    if (names.empty()) return std::nullopt;
    return names;
  } catch (...) {
    // Only the text's allocation can throw; the run is then recorded on an unknown network.
    return std::nullopt;
  }
}

}  // namespace hostwick
