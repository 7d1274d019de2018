-- Rows of a version-1 database for upgrade tests; every table of that version holds at least one.
INSERT INTO fac VALUES (3, 'Main site', 'Head office', 0, 1, -2, 3, -4, 5);
INSERT INTO fac VALUES (4, 'Second', '', 1, 0, 0, 0, 0, 0);
INSERT INTO area VALUES (10, 'Building', '', 1, NULL, 3);
INSERT INTO area VALUES (11, 'Floor 1', 'first', 0, 10, 3);
INSERT INTO cvt VALUES (7, 2, 1234, 'Gate converter', 'desc', 99, 513, 1600000000, 1, 2, 'S/N: 1234', 1, 5, 1, 0, 1, 1, 2);
INSERT INTO cvt VALUES (8, 1, -1, '', '', -1, 0, 0, -1, 0, '', 0, 0, 0, 1, 0, 3, 0);
INSERT INTO port VALUES (20, 1, 'COM3', 19200, 1, 0, 1, 1650000000, 7, -1, 'PC-1', 1);
INSERT INTO port VALUES (21, 2, '10.0.0.5:1000', 57600, 0, 1, 0, 0, 8, 77, '', 0);
INSERT INTO ctr (ctr_id, model_code, sn, addr, title, description, fw_version, fw_build, bank_size, ctr_flags,
                 pass_point, info_lines, ctr_mode, port_id, in_area_id, out_area_id, always_present, connect,
                 connect_date, hidden, auto_sync_clock, o2n_one_reader, invert_readers, quick_event, evmon_enable,
                 evlog_enable, evlog_individual, evlog_dir, evlog_min, evlog_split, evlog_Idx, evlog_showdate,
                 fire_flags, fire_temp, fire_sync, secure_flags, secure_sync, apb_enable, apb_time, apb_sync,
                 electro_flags, electro_delay, electro_sync, maxcvd_config, maxcvd_sync, cards_dump, cards_sync,
                 cards_updated, show_cells, current_page)
VALUES (30, 17, 4321, -1, 'Door', 'main door', 259, 1500000000, 2048, 37, 1, 'info', 2, 20, 10, 11, 1, 1,
        1650000001, 0, 1, 1, 1, 1, 1, 1, 1, '/logs', 100, 2, 55, 1600000002, 3, 60, 1, 5, 1, 1, 15, 1,
        6, 30, 1, '1;-2;3;4;5;6;7;8;', 255, X'01FF00', 1, 1, 1, 4);
INSERT INTO ctr (ctr_id, model_code, sn, addr, bank_size, ctr_flags, pass_point, port_id)
VALUES (31, 5, -1, 3, 1024, 0, 0, 21);
INSERT INTO io VALUES (40, 30, 0, 1, 30, 2, 3, 7);
INSERT INTO tz VALUES (50, 40, 1, 0, 31, 8, 0, 18, 30, 2, 1, 'work hours');
INSERT INTO ar VALUES (60, 'Staff', '', 0, NULL, 3);
INSERT INTO ar VALUES (61, 'Night', '', 1, 60, 3);
INSERT INTO ar_ctr VALUES (60, 30, 3, 4);
INSERT INTO ar_ctr VALUES (61, 31, 1, 0);
INSERT INTO dep VALUES (70, 'Sales', '', 0, NULL, 60, 3);
INSERT INTO post VALUES (80, 'Manager', 3);
INSERT INTO emp VALUES (90, 'Ann', 'Lee', 'M', 400000000, 80, '555', 'a@b.c', 'ann.jpg', '', 70, 0, 61, 3);
INSERT INTO card VALUES (100, 1234567890123, 0, 1, 1600000003, 'blue fob', 90, 1, 60, 3);
INSERT INTO task VALUES (110, 1, 'Backup', 'nightly', 0, 1, 1600000004, 0, '');
INSERT INTO trig VALUES (120, 3, 0, '{"dt":1}', 110);
INSERT INTO act VALUES (130, 9, 0, '{}', 110);
PRAGMA user_version = 1;
