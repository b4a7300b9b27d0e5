// Each tool family registers its overlays with the framework at start-up.
#pragma once

void RegisterPickTools();  // eyedropper, zoom
void RegisterShapeTools(); // line, rectangle, ellipse, polygon
void RegisterBrushTools(); // pen, soft brush, airbrush, spray can, eraser, selective undo
void RegisterFillTools();  // flood fill, colour replacer
void RegisterSelectionTools(); // rectangle selector, lasso, magic wand
void RegisterTextTool();       // text box
