/* Ids and texts of the plug-in module's resources, in one place for the
   resource script (orvane_mp3.rc, read by the resource compiler) and for the
   C++ side (the dialog code and the POSIX resource table). Plain #defines
   only: the resource compiler understands nothing else. */
#ifndef ORVANE_PLUGIN_RESOURCES_RESOURCE_IDS_H
#define ORVANE_PLUGIN_RESOURCES_RESOURCE_IDS_H

/* The configuration dialog and its quality list. */
#define IDD_CONFIG 101
#define IDC_QUALITY 1011
#define IDC_STATIC_TEXT (-1)

#define ORVANE_CONFIG_CAPTION "LAME Configuration"
#define ORVANE_CONFIG_FONT_SIZE 8
#define ORVANE_CONFIG_FONT_NAME "MS Sans Serif"
#define ORVANE_CONFIG_OK_TEXT "OK"
#define ORVANE_CONFIG_CANCEL_TEXT "Cancel"
#define ORVANE_CONFIG_GROUP_TEXT "Encoder Settings"
/* Six lines, single line feeds: the plug-in, then the encoder project. */
#define ORVANE_CONFIG_CREDIT_TEXT \
  "LAME MP3 Encoder for Orvane\nEncoder plug-in version 1.0\nby the Orvane developers\n\nMP3 encoding by LAME, the LAME project's\nencoder library (GNU LGPL)"

/* The version record. */
#define ORVANE_VERSION_NUMBERS 1, 0, 0, 0
#define ORVANE_VERSION_TEXT "1.0.0.0"

#endif
