#pragma once
// The caption of the main program: its message boxes carry it, and its
// conversion window's title starts with it.
constexpr const wchar_t* kProductCaption = L"Trevalo Halberon";
