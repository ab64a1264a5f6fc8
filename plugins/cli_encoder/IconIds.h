#pragma once
// Icon and bitmap resources of the plug-in library.
constexpr int kIconChannelsLeave = 104;  // "[leave]" and the unnamed channel counts
constexpr int kIconBits = 105;
constexpr int kIconBitsLeave = 106;
constexpr int kIconMono = 107;
constexpr int kIconStereo = 108;
constexpr int kIconChannels3 = 109;
constexpr int kIconChannels4 = 110;
constexpr int kIconChannels5 = 111;   // 5 channels
constexpr int kIconChannels6 = 111;   // 5.1 shares the surround icon
constexpr int kIconFrequency = 112;
