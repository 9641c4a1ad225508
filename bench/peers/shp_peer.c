/* Benchmark peer on shapelib: does the same work as lodrin in both directions.
 *
 *   shp_peer shp2gcp IN.shp OUT.gcp   every vertex -> one GCP line (name = running number from 0,
 *                                     Yes, image coords 0, X, Y, Z for Z types else 0), CR LF
 *   shp_peer gcp2shp IN.gcp OUT.shp   every GCP line (name flag ix iy X Y Z) -> one Point record,
 *                                     plus OUT.dbf with a C field NAME width 9 = record number 1..N
 */
#include <shapefil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Fail(const char* what, const char* path) {
  fprintf(stderr, "shp_peer: %s %s\n", what, path);
  return 1;
}

static int ShpToGcp(const char* in, const char* out) {
  SHPHandle shp = SHPOpen(in, "rb");
  if (shp == NULL) return Fail("cannot open", in);
  int count = 0, type = 0;
  double minb[4], maxb[4];
  SHPGetInfo(shp, &count, &type, minb, maxb);
  FILE* f = fopen(out, "wb");
  if (f == NULL) {
    SHPClose(shp);
    return Fail("cannot create", out);
  }
  static char buffer[1 << 16];
  setvbuf(f, buffer, _IOFBF, sizeof buffer);
  long n = 0;
  for (int r = 0; r < count; ++r) {
    SHPObject* o = SHPReadObject(shp, r);
    if (o == NULL) continue;
    const int t = o->nSHPType;
    /* The types lodrin takes points from; Z only from PointZ and PolyLineZ. */
    if (t == SHPT_POINT || t == SHPT_ARC || t == SHPT_POLYGON || t == SHPT_MULTIPOINT || t == SHPT_POINTZ ||
        t == SHPT_ARCZ) {
      const int hasZ = t == SHPT_POINTZ || t == SHPT_ARCZ;
      const int parts = o->nParts > 0 ? o->nParts : 1;
      for (int p = 0; p < parts; ++p) {
        const int first = o->nParts > 0 ? o->panPartStart[p] : 0;
        const int end = (o->nParts > 0 && p + 1 < o->nParts) ? o->panPartStart[p + 1] : o->nVertices;
        for (int i = first; i < end; ++i) {
          fprintf(f, "%ld\tYes\t%10.3f\t%10.3f\t%10.3f\t%10.3f\t%10.3f\r\n", n++, 0.0, 0.0, o->padfX[i], o->padfY[i],
                  hasZ ? o->padfZ[i] : 0.0);
        }
      }
    }
    SHPDestroyObject(o);
  }
  SHPClose(shp);
  if (fclose(f) != 0) return Fail("cannot write", out);
  return 0;
}

static int GcpToShp(const char* in, const char* out) {
  FILE* f = fopen(in, "rb");
  if (f == NULL) return Fail("cannot open", in);
  SHPHandle shp = SHPCreate(out, SHPT_POINT);
  if (shp == NULL) {
    fclose(f);
    return Fail("cannot create", out);
  }
  char dbfName[4096];
  snprintf(dbfName, sizeof dbfName, "%s", out);
  char* dot = strrchr(dbfName, '.');
  if (dot != NULL && strchr(dot, '/') == NULL) *dot = '\0';
  strncat(dbfName, ".dbf", sizeof dbfName - strlen(dbfName) - 1);
  DBFHandle dbf = DBFCreate(dbfName);
  if (dbf == NULL || DBFAddField(dbf, "NAME", FTString, 9, 0) < 0) {
    fclose(f);
    SHPClose(shp);
    return Fail("cannot create", dbfName);
  }
  char* line = NULL;
  size_t capacity = 0;
  int record = 0;
  while (getline(&line, &capacity, f) != -1) {
    if (line[0] == ';') continue; /* ;S= ;D= ;P= header lines */
    char* tokens[7];
    int k = 0;
    for (char* tok = strtok(line, " \t\r\n"); tok != NULL && k < 7; tok = strtok(NULL, " \t\r\n")) tokens[k++] = tok;
    if (k < 7) continue;
    double x = strtod(tokens[4], NULL), y = strtod(tokens[5], NULL);
    SHPObject* o = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, NULL);
    SHPWriteObject(shp, -1, o);
    SHPDestroyObject(o);
    char name[16];
    snprintf(name, sizeof name, "%d", record + 1);
    DBFWriteStringAttribute(dbf, record, 0, name);
    ++record;
  }
  free(line);
  fclose(f);
  SHPClose(shp);
  DBFClose(dbf);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "shp2gcp") == 0) return ShpToGcp(argv[2], argv[3]);
  if (argc == 4 && strcmp(argv[1], "gcp2shp") == 0) return GcpToShp(argv[2], argv[3]);
  fprintf(stderr, "usage: %s shp2gcp IN.shp OUT.gcp | gcp2shp IN.gcp OUT.shp\n", argv[0]);
  return 2;
}
