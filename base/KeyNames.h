// The fixed names shared by the tools of the framework: the directories under a home root,
// a few file-name parts, the names of the supported database systems, and the names of the
// configuration variables. Each name is spelled here once and every user refers to it.
//
// The constants are compile-time texts, so they can be read at any time, also during
// start-up. The configuration names are each "ZQ_" followed by lower-case words joined by
// '_', which is their normalised form (base/ZQEnvironment.h).
#pragma once

#include <array>

// Directory names under a home root.
namespace ZQDir {
// Holds fixed texts as inline constexpr character arrays, so the source files that include the
// header share one object for each name and no start-up code has to fill them. Separate namespaces
// keep the short identifiers apart. The configuration names are also gathered in ZQKey::all, which
// KnownSettings::isKnown searches after normalising the name it was asked about and cutting it at
// the tool separator. A new configuration name therefore needs three changes: its constant, its
// entry in that array and a larger array size.
inline constexpr char bitmaps[] = "bitmaps";
inline constexpr char bin[] = "bin";
inline constexpr char etc[] = "etc";
inline constexpr char reports[] = "reports";
inline constexpr char templates[] = "templates";
inline constexpr char tcl[] = "tcl";
// Has the same text as ZQFilePart::message but stays a separate constant: this one names a
// directory, the other a part of a file name, so either can change without the other.
inline constexpr char message[] = "message";
}  // namespace ZQDir

// File-name parts. Only `message` (the name of the catalogue files) has a reader here.
namespace ZQFilePart {
// The parts contain no dot or separator, so code that builds a file name from one has to add them
// itself.
inline constexpr char bm[] = "bm";
inline constexpr char tpl[] = "tpl";
inline constexpr char exe[] = "exe";
inline constexpr char message[] = "message";
}  // namespace ZQFilePart

// Database-system names, the values of ZQ_dbms.
namespace ZQDbms {
// These texts are values that a setting can hold, not names of settings, so ZQKey::all lists none
// of them.
inline constexpr char ingres[] = "ingres";
inline constexpr char informix[] = "informix";
inline constexpr char sybase[] = "sybase";
inline constexpr char oracle[] = "oracle";
inline constexpr char sqlany[] = "sqlany";
}  // namespace ZQDbms

// Configuration variable names. Of these, this program reads home, lc_ctype, lc_collate,
// dbms, dbtracesql, dboptions, dblockmode, masterserver, the ORB keys (brokerport, imphost,
// protocol, the orb_ and probe_ keys) and the heartbeat keys (heartbeat_interval,
// max_missed_heartbeats, parent_pid); the others belong to the family's other tools.
namespace ZQKey {
// isKnown turns "ZQ_HOME" into "ZQ_home", which matches this text. Only the name asked about is
// normalised and strcmp is case-sensitive, so a constant with an upper-case letter after "ZQ_"
// would never be found.
inline constexpr char home[] = "ZQ_home";
inline constexpr char editor[] = "ZQ_editor";
inline constexpr char win_editor[] = "ZQ_win_editor";
inline constexpr char diff[] = "ZQ_diff";
inline constexpr char lc_ctype[] = "ZQ_lc_ctype";
inline constexpr char lc_collate[] = "ZQ_lc_collate";
inline constexpr char brokerport[] = "ZQ_brokerport";
inline constexpr char brokerproxyport[] = "ZQ_brokerproxyport";
inline constexpr char imphost[] = "ZQ_imphost";
inline constexpr char protocol[] = "ZQ_protocol";
// This group is not the full set of names that begin with "ZQ_orb_": "ZQ_orb_silencetimeout" is
// read by single modules and is listed in KnownSettings::moduleNames instead.
inline constexpr char orb_timeout[] = "ZQ_orb_timeout";
inline constexpr char orb_linger[] = "ZQ_orb_linger";
inline constexpr char orb_report[] = "ZQ_orb_report";
inline constexpr char orb_maxinstances[] = "ZQ_orb_maxinstances";
inline constexpr char orb_maxclients[] = "ZQ_orb_maxclients";
inline constexpr char orb_minport[] = "ZQ_orb_minport";
inline constexpr char orb_maxport[] = "ZQ_orb_maxport";
inline constexpr char nameserverport[] = "ZQ_nameserverport";
inline constexpr char nameserverhost[] = "ZQ_nameserverhost";
// The look-up compares whole texts, so this entry does not cover longer names such as
// "ZQ_services_state". Those need entries of their own, which they have in
// KnownSettings::moduleNames.
inline constexpr char services[] = "ZQ_services";
inline constexpr char heartbeat_interval[] = "ZQ_heartbeat_interval";
inline constexpr char max_missed_heartbeats[] = "ZQ_max_missed_heartbeats";
inline constexpr char parent_pid[] = "ZQ_parent_pid";
inline constexpr char parent_threshold[] = "ZQ_parent_threshold";
inline constexpr char probe_control[] = "ZQ_probe_control";
inline constexpr char probe_maxdelay[] = "ZQ_probe_maxdelay";
inline constexpr char probe_timeout[] = "ZQ_probe_timeout";
// Names used by other tools of the family stay in the list on purpose: isKnown answers true for
// them, so a setting shared between tools is not taken for a mistyped one.
inline constexpr char daemon_dir[] = "ZQ_daemon_dir";
inline constexpr char list_options[] = "ZQ_list_options";
inline constexpr char tdb_name[] = "ZQ_tdb_name";
inline constexpr char tdb_host[] = "ZQ_tdb_host";
inline constexpr char dbms[] = "ZQ_dbms";
inline constexpr char dbtracesql[] = "ZQ_dbtracesql";
inline constexpr char dblockmode[] = "ZQ_dblockmode";
inline constexpr char dboptions[] = "ZQ_dboptions";
inline constexpr char masterserver[] = "ZQ_masterserver";
// A prefix of the next name, which does no harm: strcmp must reach the end of both texts to report
// a match, so the two settings stay distinct.
inline constexpr char levelpath[] = "ZQ_levelpath";
inline constexpr char levelpath_ids[] = "ZQ_levelpath_ids";
inline constexpr char corproles[] = "ZQ_corproles";
inline constexpr char projroles[] = "ZQ_projroles";
inline constexpr char geometry[] = "ZQ_geometry";
inline constexpr char toolbar[] = "ZQ_toolbar";
inline constexpr char messagearea[] = "ZQ_messagearea";
inline constexpr char contextarea[] = "ZQ_contextarea";
// A per-tool name needs no constant: "ZQ_font__editor" is cut at "__" to "ZQ_font" and then
// matches this entry.
inline constexpr char font[] = "ZQ_font";
inline constexpr char font_annotation[] = "ZQ_font_annotation";
// A single '_' is not a cut, so this is a full name and not a variant of "ZQ_font". For the same
// reason no name here may contain "__": isKnown would shorten the name asked about and never find
// the longer entry.
inline constexpr char font_bold[] = "ZQ_font_bold";
inline constexpr char contextarea_labelfont[] = "ZQ_contextarea_labelfont";
inline constexpr char contextarea_valuefont[] = "ZQ_contextarea_valuefont";
inline constexpr char fg[] = "ZQ_fg";
inline constexpr char bg[] = "ZQ_bg";
inline constexpr char sel_color[] = "ZQ_sel_color";
inline constexpr char file_history[] = "ZQ_file_history";
inline constexpr char clear_screen[] = "ZQ_clear_screen";
inline constexpr char reuse_tool[] = "ZQ_reuse_tool";
inline constexpr char infoview_mode[] = "ZQ_infoview_mode";
inline constexpr char grid_delta[] = "ZQ_grid_delta";
inline constexpr char grid_visible[] = "ZQ_grid_visible";
inline constexpr char fullnr[] = "ZQ_fullnr";
inline constexpr char ref_view[] = "ZQ_ref_view";
inline constexpr char hidden_flows[] = "ZQ_hidden_flows";
inline constexpr char zoom[] = "ZQ_zoom";
inline constexpr char initial_fold[] = "ZQ_initial_fold";
inline constexpr char select_conns[] = "ZQ_select_conns";
inline constexpr char keyboardfocuspolicy[] = "ZQ_keyboardfocuspolicy";
// Each identifier in this namespace is its text without the leading "ZQ_". The array below refers
// to the constants by identifier, so a changed text reaches it without an edit, while a renamed
// constant stops the array from compiling until its entry is renamed too.
inline constexpr char module_syntax[] = "ZQ_module_syntax";
inline constexpr char process_syntax[] = "ZQ_process_syntax";
inline constexpr char data_syntax[] = "ZQ_data_syntax";
inline constexpr char state_syntax[] = "ZQ_state_syntax";
inline constexpr char condition_syntax[] = "ZQ_condition_syntax";
inline constexpr char action_syntax[] = "ZQ_action_syntax";
inline constexpr char control_syntax[] = "ZQ_control_syntax";
inline constexpr char section_syntax[] = "ZQ_section_syntax";
inline constexpr char class_syntax[] = "ZQ_class_syntax";
inline constexpr char flat_view[] = "ZQ_flat_view";
inline constexpr char attribute_filter[] = "ZQ_attribute_filter";
inline constexpr char operation_filter[] = "ZQ_operation_filter";
inline constexpr char find_using_filters[] = "ZQ_find_using_filters";
inline constexpr char a_printer[] = "ZQ_a_printer";
inline constexpr char a_printer_plen[] = "ZQ_a_printer_plen";
inline constexpr char a_printer_llen[] = "ZQ_a_printer_llen";
inline constexpr char ps_printer[] = "ZQ_ps_printer";
// The search walks the array from front to back and stops at the first match, so the position of
// an entry affects only the number of comparisons, not the answer.
inline constexpr char ps_mode[] = "ZQ_ps_mode";
inline constexpr char ps_scale[] = "ZQ_ps_scale";
inline constexpr char ps_page_w[] = "ZQ_ps_page_w";
inline constexpr char ps_page_h[] = "ZQ_ps_page_h";
inline constexpr char ps_columns[] = "ZQ_ps_columns";
inline constexpr char ps_rows[] = "ZQ_ps_rows";
inline constexpr char ps_auto_scale[] = "ZQ_ps_auto_scale";
inline constexpr char ps_title[] = "ZQ_ps_title";
inline constexpr char print_box[] = "ZQ_print_box";
inline constexpr char viewer[] = "ZQ_viewer";
// The "win_" prefix makes this a setting of its own. It is not a per-tool variant of "ZQ_viewer",
// because a variant puts the tool after the name, behind "__".
inline constexpr char win_viewer[] = "ZQ_win_viewer";
inline constexpr char previewer[] = "ZQ_previewer";
inline constexpr char win_previewer[] = "ZQ_win_previewer";
inline constexpr char reveng_filter[] = "ZQ_reveng_filter";
inline constexpr char reveng_skipfile[] = "ZQ_reveng_skipfile";
inline constexpr char archive_cmd[] = "ZQ_archive_cmd";
inline constexpr char unarchive_cmd[] = "ZQ_unarchive_cmd";
inline constexpr char csconfig_parammode[] = "ZQ_csconfig_parammode";
inline constexpr char lock_filter[] = "ZQ_lock_filter";
inline constexpr char lockfile_update[] = "ZQ_lockfile_update";
inline constexpr char diagram_look[] = "ZQ_diagram_look";
inline constexpr char show_visibility[] = "ZQ_show_visibility";
inline constexpr char merge_color[] = "ZQ_merge_color";
inline constexpr char node_color[] = "ZQ_node_color";
// Last of the 107 constants, a number written by hand as the array's size. An entry added without
// raising the size does not compile. A size raised without a new entry does compile but leaves a
// null pointer at the end, which isKnown would pass to strcmp.
inline constexpr char selsecond_color[] = "ZQ_selsecond_color";

// Every configuration name above, in the order defined.
inline constexpr std::array<const char*, 107> all = {
    home, editor, win_editor, diff, lc_ctype, lc_collate, brokerport, brokerproxyport, imphost,
    protocol, orb_timeout, orb_linger, orb_report, orb_maxinstances, orb_maxclients,
    orb_minport, orb_maxport, nameserverport, nameserverhost, services, heartbeat_interval,
    max_missed_heartbeats, parent_pid, parent_threshold, probe_control, probe_maxdelay,
    probe_timeout, daemon_dir, list_options, tdb_name, tdb_host, dbms, dbtracesql, dblockmode,
    dboptions, masterserver, levelpath, levelpath_ids, corproles, projroles, geometry, toolbar,
    messagearea, contextarea, font, font_annotation, font_bold, contextarea_labelfont,
    contextarea_valuefont, fg, bg, sel_color, file_history, clear_screen, reuse_tool,
    infoview_mode, grid_delta, grid_visible, fullnr, ref_view, hidden_flows, zoom,
    initial_fold, select_conns, keyboardfocuspolicy, module_syntax, process_syntax,
    data_syntax, state_syntax, condition_syntax, action_syntax, control_syntax, section_syntax,
    class_syntax, flat_view, attribute_filter, operation_filter, find_using_filters, a_printer,
    a_printer_plen, a_printer_llen, ps_printer, ps_mode, ps_scale, ps_page_w, ps_page_h,
    ps_columns, ps_rows, ps_auto_scale, ps_title, print_box, viewer, win_viewer, previewer,
    win_previewer, reveng_filter, reveng_skipfile, archive_cmd, unarchive_cmd,
    csconfig_parammode, lock_filter, lockfile_update, diagram_look, show_visibility,
    merge_color, node_color, selsecond_color
};
}  // namespace ZQKey
