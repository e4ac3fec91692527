/* 3.2.5: the default column layouts of fields 216, 217 and 316-318 as a new database has them. */
DELETE FROM FIELDS WHERE IDUSER=-1 AND IDFIELD IN (216, 217, 316, 317, 318);
ENSURE ROWS FIELDS WHERE IDFIELD IN (216, 217, 316, 317, 318);
