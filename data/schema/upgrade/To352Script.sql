/* 3.5.2: accounts may use the global folders; every user has masks now (the chain gave the
   inactive ones 0). */
ENSURE COLUMN MAILACCOUNTS.USEGLOBALFOLDERS;
ENSURE COLUMN USERS.READACCESSMASK;
ENSURE COLUMN USERS.WRITEACCESSMASK;
