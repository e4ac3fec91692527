/* 2.7.2: each user's own page of a contact, expanded groups, hiding completed to-dos. */
ENSURE TABLE CONTACTUSERDATA;
ENSURE COLUMN PARAMS.TODOSHIDECOMPL;
ENSURE COLUMN GROUPUSERDATA.EXPANDED;
