// The parameter dialog's database items and created objects: kinds 7
// (TMxEnterOne), 8 (TMxEnterMore), 9 (TMxEnterOneGrid), 10
// (TMxEnterOneTree), 11 (TMxSelectMoreOrder) and -100 (a TMxLabel holding a
// TMxEnterOne or a TMxEnterMore), installed into the dialog's table of
// item kinds by RegisterEnterPickerKinds.
//
// Values: kinds 7, 9 and 10 hold the picker's chosen id and name (a Null id
// reads as the empty text), kind 8 the comma texts of the chosen ids and
// names, kind 11 the frame's ids in their order and its shown list. Setting
// a value never touches the shown name: scripts set it with SetNameText.
// The ini file keeps every one under "<name>.Value" and "<name>.Name".
//
// An item's SQL objects (its panel's, the grid picker's copy of the rows)
// are freed as soon as the item goes, so after EnterInit the dialog holds
// no registry slot.
#pragma once

namespace tamsel::workbench {

class TImageList;

// Installs the factories of the six kinds (again: no harm).
void RegisterEnterPickerKinds();

// The images of the pickers' buttons: the image module's SprIL when it has
// pictures, else a list of our own with the button's glyph at index 0.
TImageList* PickerImages();

} // namespace tamsel::workbench
