// The ids of the mixer program's built-in texts. Ids 100 to 161 are texts the code
// loads; ids from 1013 up are both dialog control ids and the ids of the texts that
// become those controls' captions, so the pages localize themselves by control id.
#pragma once

#define IDS_START_FAILED            100
#define IDS_MUTE                    130
#define IDS_TAB_PLAYBACK            131
#define IDS_TAB_SOURCES             132
#define IDS_TAB_RECORD              133
#define IDS_TAB_DIGITAL             134
#define IDS_TAB_SPEAKER             135
#define IDS_TAB_MISC                136
#define IDS_CHANNEL_MASTER          137
#define IDS_CHANNEL_FRONT           138
#define IDS_CHANNEL_REAR            139
#define IDS_CHANNEL_CENTER          140
#define IDS_CHANNEL_LFE             141
#define IDS_CHANNEL_WAVE            142
#define IDS_CHANNEL_SYNTH           143
#define IDS_CHANNEL_AUX             144
#define IDS_CHANNEL_LINE            145
#define IDS_CHANNEL_CD              146
#define IDS_CHANNEL_MIC             147
#define IDS_RECORD_SPDIF            148
#define IDS_RECORD_MIX              149
#define IDS_SPEAKERS_HEADPHONE      150
#define IDS_SPEAKERS_STEREO         151
#define IDS_SPEAKERS_QUAD           152
#define IDS_SPEAKERS_5_1            153
#define IDS_SPEAKERS_7_1            154
#define IDS_CHANNEL_BACK_SURROUND   155
#define IDS_RESTART_QUESTION        156
#define IDS_VERSION                 158
#define IDS_UNKNOWN_BOARD           159
#define IDS_BOARD_5_1               160
#define IDS_BOARD_7_1               161

// The program's icon and its notification-area menu with the menu's two commands.
#define IDI_PROGRAM                 128
#define IDR_TRAY_MENU               162
#define ID_TRAY_SHOW                163
#define ID_TRAY_EXIT                164

// Control ids whose captions come from the string tables. 1085 is the text of the
// task-bar check box, whose own control id has no text.
#define IDC_PLAYBACK_GROUP          1013
#define IDC_SOURCES_GROUP           1014
#define IDC_3D_SOUND_GROUP          1020
#define IDC_RECORD_GROUP            1022
#define IDC_CLOCK_INTERNAL          1028
#define IDC_CLOCK_EXTERNAL          1029
#define IDC_MASTER_CLOCK_GROUP      1030
#define IDC_SPDIF_SOURCE_DIGITAL_IN 1033
#define IDC_SPDIF_SOURCE_ANALOG_IN  1034
#define IDC_SPDIF_SOURCE_WAVE       1035
#define IDC_OUTPUT_STATUS_GROUP     1036
#define IDC_SPDIF_COPYRIGHT         1037
#define IDC_SPDIF_NON_AUDIO         1038
#define IDC_SPDIF_ENABLE            1039
#define IDC_DIGITAL_IN_OPTICAL      1040
#define IDC_DIGITAL_IN_CD           1041
#define IDC_FRONT_JACK_LINE         1042
#define IDC_FRONT_JACK_HEADPHONE    1043
#define IDC_FRONT_JACK_GROUP        1044
#define IDC_DIGITAL_SETTINGS_GROUP  1045
#define IDC_DIGITAL_OUT_GROUP       1048
#define IDC_SPDIF_SOURCE_GROUP      1049
#define IDC_DIGITAL_IN_GROUP        1050
#define IDC_DIGIN_MONITOR           1052
#define IDC_3D_SOUND                1053
#define IDC_RESTART                 1054
#define IDC_COLOR_SETTINGS          1055
#define IDC_ABOUT_GROUP             1063
#define IDC_LANGUAGE_GROUP          1066
#define IDC_PRESETS_GROUP           1067
#define IDC_SPEAKER_CONFIG_GROUP    1069
#define IDC_LOAD_SETTINGS           1079
#define IDC_SAVE_SETTINGS           1080
#define IDS_TASKBAR_ICON            1085

// The mixer-bound pages: their dialogs, and per column i (0 to 5, left to right) the
// volume strip's placeholder, the name label, the mute button (playback and Sources
// pages) and the record select button (Record page). The group boxes are 1013, 1014
// and 1022 above; the Record page's group box shares its id with the first mute
// button of the other pages.
#define IDD_PAGE_PLAYBACK_5_1       102
#define IDD_PAGE_SOURCES            107
#define IDD_PAGE_RECORD             108
#define IDD_PAGE_PLAYBACK_7_1       154
#define IDC_COLUMN_STRIP            1000
#define IDC_COLUMN_LABEL            1007
#define IDC_COLUMN_SELECT           1016
#define IDC_COLUMN_MUTE             1022

// The Digital page: its dialog and the controls whose captions stay those of the
// dialog resource (no text carries their ids).
#define IDD_PAGE_DIGITAL            106
#define IDC_SAMPLE_RATE_LIST        1025
#define IDC_EXTERNAL_RATE           1027
#define IDC_ASIO_GROUP              1072
#define IDC_ASIO                    1071
#define IDC_IP_VOICE                1074

// The Misc page: the information text (a rich edit), the language list and the task-bar
// check box, whose caption is text 1085. Its other controls are among the ids above.
#define IDD_PAGE_MISC               162
#define IDC_ABOUT_TEXT              1061
#define IDC_LANGUAGE_LIST           1064
#define IDC_TASKBAR                 1070

// The Speaker page: its dialog, the speaker configuration list and a test button per
// speaker (ids 1070 to 1077 serve other controls on other pages), and each test
// button's two bitmaps, up and down.
#define IDD_PAGE_SETTINGS           109
#define IDC_SPEAKER_CONFIG          1296
#define IDC_TEST_FRONT_LEFT         1070
#define IDC_TEST_FRONT_RIGHT        1071
#define IDC_TEST_BACK_RIGHT         1072
#define IDC_TEST_BACK_LEFT          1073
#define IDC_TEST_CENTER             1074
#define IDC_TEST_SUBWOOFER          1075
#define IDC_TEST_SECOND_BACK_LEFT   1076
#define IDC_TEST_SECOND_BACK_RIGHT  1077
#define IDB_SPEAKER_BACK_LEFT       139
#define IDB_SPEAKER_BACK_RIGHT      140
#define IDB_SPEAKER_SUBWOOFER       141
#define IDB_SPEAKER_CENTER          142
#define IDB_SPEAKER_FRONT_LEFT      143
#define IDB_SPEAKER_FRONT_RIGHT     144
#define IDB_SPEAKER_SUBWOOFER_ON    148
#define IDB_SPEAKER_FRONT_LEFT_ON   149
#define IDB_SPEAKER_FRONT_RIGHT_ON  150
#define IDB_SPEAKER_BACK_RIGHT_ON   152
#define IDB_SPEAKER_BACK_LEFT_ON    153
#define IDB_SPEAKER_CENTER_ON       154
#define IDB_SPEAKER_SECOND_BACK_LEFT     156
#define IDB_SPEAKER_SECOND_BACK_LEFT_ON  157
#define IDB_SPEAKER_SECOND_BACK_RIGHT    158
#define IDB_SPEAKER_SECOND_BACK_RIGHT_ON 159
