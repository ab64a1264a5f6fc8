#pragma once
// Resource ids of the effect area: its popup menu with the menu icons, and
// the effect settings dialog (effect_chain.rc). A plug-in that carries the
// area under its own numbers defines them before it includes effect_chain.rc;
// the code takes the numbers from an EffectAreaIds record.
#ifndef IDM_EFFECTS
#define IDM_EFFECTS 135
#define IDM_EFFECT_ADD_PLACE 40028
#define IDM_EFFECT_REMOVE 40029
#define IDM_EFFECT_CLEAR 40030
#define IDM_EFFECT_SAVE 40031
#define IDM_EFFECT_LOAD 40032

#define IDI_EFFECT_SAVE 139
#define IDI_EFFECT_LOAD 140
#define IDI_EFFECT_REMOVE 146

#define IDD_EFFECT_SETTINGS 138
#endif
