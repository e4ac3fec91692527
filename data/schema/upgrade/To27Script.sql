/* 2.7: links between items, and hiding completed tasks. (Rights on LINKS are never given to
   PUBLIC.) */
ENSURE COLUMN PARAMS.TASKSHIDECOMPL;
ENSURE TABLE LINKS;
ENSURE INDEX LINKS_IDX1;
ENSURE INDEX LINKS_IDX2;
