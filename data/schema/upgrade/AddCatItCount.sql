/* 2.0: the reminder status index. (The category counting procedure comes with the code of the
   current schema.) */
ENSURE INDEX REMINDERUSERDATA_IDX2;
