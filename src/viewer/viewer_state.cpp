/*
 * Gives the viewer's shared globals their storage and first values; ViewDocument sets the adapter
 * type and both permissions before the key loop.
 */
#include "viewer/viewer_state.h"

#include "console/screen_cells.h"
#include "viewer/document_block.h"

ViewerState viewer;
uint8_t normalAttr = kDefaultNormalAttr;
uint8_t highlightAttr = kDefaultHighlightAttr;
uint8_t barAttr = kDefaultBarAttr;
uint8_t AdapterType = kEgaVgaAdapter;

bool printAllowed = false;
bool fileAllowed = false;

ShortString SearchPattern;

TextFile OutputChannel;
bool fileMode = false;
bool outputError = false;
