{ The REPORTS and CUBE units in a run nobody watches: variables, finding,
  the report datasets of SQL objects and the templates work; a preview, the
  designer and a cube window print their captions to standard error (see
  reports.err) and the script goes on; a cube definition the designer
  cannot read is reported as the designer reports it. }
uses SQLCONNECTION, SQL, SQLDATASET, REPORTS, CUBE, LOG;
var c, q, id, cubeId: integer;
begin
  c := CreateConnection(dtDbExpress, 'Main', 'SQLITE_REP');
  Connect(c, 'u', 'p');
  ExecSQL('create table MX_REP (ID integer, IDPARENT integer, ISFOLDER integer, NAME varchar(100), ' +
          'NAMEUP varchar(100), DESCR varchar(250), REPDATA blob)', c);
  ExecSQL('create table MX_CUBE (ID integer, IDPARENT integer, ISFOLDER integer, NAME varchar(100), ' +
          'NAMEUP varchar(100), DESCR varchar(250), REPDATA text)', c);
  ExecSQL('insert into MX_REP values (7, 0, 0, ''Счёт'', ''СЧЁТ'', '''', ''<tamsel-report version="1" ' +
          'title="x"><page name="P"><band name="B" type="master-data" height="20" dataset="IMPORT.ITEMS_SCRIPT">' +
          '<memo name="M" width="300" height="20"><text>[N]: [NAME]</text></memo></band></page></tamsel-report>'')', c);
  ExecSQL('insert into MX_CUBE values (3, 0, 0, ''Продажи'', ''ПРОДАЖИ'', '''', ''[CUBE_DATASET]'')', c);
  ExecSQL('insert into MX_CUBE values (4, 0, 0, ''Сломанный'', ''СЛОМАННЫЙ'', '''', ''[CUBE_FACT]' + #10 +
          'K=F' + #10 + '[K_FORMULA]' + #10 + 'K_FORMULA_x=Сумма'')', c);

  RepClearVars;
  RepSetVar('N', 5);
  RepSetVarStr('WHO', 'Иванов');
  WriteLog('vars ' + RepGetVarStr('WHO') + ' ' + IntToStr(RepGetVar('N') + 1));
  q := CreateSQL(c, 0, 'items');
  SetSQLText(q, 'select ''стол'' as NAME union all select ''стул''');
  Open(q);
  RepImportSQL(q);
  RepImportSQL(FindSQL('nothing'));
  id := RepFindByName('счёт');
  WriteLog('found ' + IntToStr(id) + ' ' + IntToStr(RepFindByName('нет такого')));
  RepPreview(id, True);
  RepPreview(id, False);
  WriteLog('previews done');
  RepDesign(id);
  WriteLog('design done');
  cubeId := CubeFind('продажи');
  WriteLog('cube ' + IntToStr(cubeId));
  if CubePreview(cubeId, True) then WriteLog('cube shown');
  if CubeDesign(cubeId) then WriteLog('cube designed');
  if CubeDesign(CubeFind('сломанный')) then WriteLog('broken cube designed');
  WriteLog('end');
end.
