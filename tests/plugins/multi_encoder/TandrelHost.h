#pragma once
// Hosting the built multi-encoder plug-in as the options window does, bound
// from the encoder folder.
#include "HostedPlugin.h"
#include "TestSupport.h"

namespace tandreltest {

using HostWindow = trvtest::PluginHostWindow;

// bin\encoder\[Tandrel].dll bound with one instance.
class HostedTandrel : public trvtest::HostedPlugin {
 public:
  HostedTandrel() : HostedPlugin(trvtest::BinDir() + L"encoder\\[Tandrel].dll") {}
};

}  // namespace tandreltest
